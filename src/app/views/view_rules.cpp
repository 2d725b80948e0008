/*
 * Passes calls from QML on to the free functions that hold the sizing rules, turning a plain width
 * into an optional one where they take it.
 */
#include "app/views/view_rules.h"

#include "app/views/image_url.h"
#include "app/views/item_rules.h"

namespace tunora::app {

namespace {

// 320 stays 320, while 0 and -1 become no width.
std::optional<double> widthOrNone(double width) { return width > 0 ? std::optional<double>(width) : std::nullopt; }

}  // namespace

QString ViewRules::enhancedImage(const QString& url, double dp, double width) const {
    return getEnhancedImage(url, dp, QStringLiteral("high"), widthOrNone(width));
}

QString ViewRules::imageSource(const QString& url) const { return loadableImageUrl(url); }

QStringList ViewRules::thumbnailChain(const QString& url, double dp, double width) const {
    return app::thumbnailChain(url, dp, widthOrNone(width));
}

// The `app::` is needed: inside the class the bare name finds this method, which would call
// itself.
int ViewRules::cardHeight(double availableWidth) const { return app::cardHeight(availableWidth); }

bool ViewRules::atScrollEnd(double pixels, double maxExtent) const { return app::atScrollEnd(pixels, maxExtent); }

}  // namespace tunora::app
