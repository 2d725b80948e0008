/*
 * Turns an address from outside text into one sized for a view, by replacing known pieces of text.
 * loadableImageUrl() is the gate: the other two functions ask it first, so a refused address ends
 * as an empty string or an empty list. An address without a known piece comes through with only
 * its outer white space removed.
 */
#include "app/views/image_url.h"

#include <QUrl>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// The "wN-hN" pieces the services write, in the order they are replaced.
const QString kSizePieces[] = {u"w60-h60"_s, u"w226-h226"_s, u"w540-h225"_s, u"w544-h544"_s};

QString replaceSizes(QString url, const QString& size) {
    for (const QString& piece : kSizePieces) {
        url.replace(piece, size);
    }
    return url;
}

}  // namespace

QString loadableImageUrl(const QString& url) {
    QString trimmed = url.trimmed();
    const QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return {};
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"http"_s && scheme != u"https"_s) {
        return {};
    }
    return trimmed;
}

QString getEnhancedImage(const QString& url, std::optional<double> dp, const QString& quality,
                         std::optional<double> width) {
    QString result = loadableImageUrl(url);
    if (result.isEmpty()) {
        return result;
    }
    if (width) {
        // Rounds up so that a fraction never makes the image too small: dp 1.5 and width 75 give
        // 112.5, hence "w113-h113".
        const auto pixels = static_cast<long long>(std::ceil(dp.value_or(1.0) * *width));
        const QString s = QString::number(pixels);
        result = replaceSizes(std::move(result), u"w"_s + s + u"-h"_s + s);
        result.replace(u"=s192"_s, u"=s"_s + s);
        result.replace(u"=s1200"_s, u"=s"_s + s);
        result.replace(u"sddefault"_s, u"mqdefault"_s);
        return result;
    }
    QString size;
    if (quality == u"high"_s) {
        size = u"w500-h500"_s;
    } else if (quality == u"medium"_s) {
        size = u"w300-h300"_s;
    } else if (quality == u"low"_s) {
        size = u"w100-h100"_s;
    } else {
        result.replace(u"sddefault"_s, u"maxresdefault"_s);
        return result;
    }
    result = replaceSizes(std::move(result), size);
    result.replace(u"sddefault"_s, u"mqdefault"_s);
    return result;
}

QStringList thumbnailChain(const QString& baseUrl, std::optional<double> dp, std::optional<double> width) {
    if (loadableImageUrl(baseUrl).isEmpty()) {
        return {};
    }
    // Only the first entry follows the width. An address without size pieces gives three equal
    // entries; they are not merged.
    return {getEnhancedImage(baseUrl, dp, u"high"_s, width), getEnhancedImage(baseUrl, dp, u"medium"_s),
            getEnhancedImage(baseUrl, dp, u"low"_s)};
}

}  // namespace tunora::app
