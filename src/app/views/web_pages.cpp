/*
 * Holds the two page addresses and opens them through the one static open(), which turns each way
 * of failing into false, so a caller in QML has only a bool to handle.
 */
#include "app/views/web_pages.h"

#include "app/registry/service_locator.h"
#include "platform/core/log.h"
#include "platform/share/url_opener.h"
#include "tunora/build_config.h"

#include <exception>

namespace tunora::app {

WebPages::WebPages(QUrl supportPage, QUrl repository, QObject* parent)
    : QObject(parent), supportPage_(std::move(supportPage)), repository_(std::move(repository)) {}

WebPages* WebPages::create(QQmlEngine*, QJSEngine*) {
    return new WebPages(QUrl(QString::fromUtf8(build::kSupportUrl)), QUrl(QString::fromUtf8(build::kRepositoryUrl)));
}

QString WebPages::version() { return QString::fromUtf8(build::kVersion); }

bool WebPages::openSupport() const { return open(supportPage_); }

bool WebPages::openRepository() const { return open(repository_); }

bool WebPages::open(const QUrl& address) {
    // Asking has() first keeps get() from being called when no opener is registered.
    if (address.isEmpty() || !sl().has<UrlOpener>()) {
        return false;
    }
    try {
        return sl().get<UrlOpener>().open(address);
    } catch (const std::exception& error) {
        // Made on the first failure and kept for later ones; the exception ends here and does not
        // reach QML.
        static const Logger log("WebPages");
        log.warning(QStringLiteral("Opening a web page failed: ") + QString::fromUtf8(error.what()));
        return false;
    }
}

}  // namespace tunora::app
