#include "youtube_unspool/videos/video_id.h"

#include "tunora/build_config.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/string_utility.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tunora::unspool {

namespace {

// The URL shapes tried in order, each unanchored, its group 1 the candidate id:
// watch pages (any host "youtube.<...>", so the music and mobile hosts too),
// short links, embeds, shorts (the id must end the text) and live pages.
// "\z" is the end of the text: "$" would also match before a final line
// feed, and so accept "…/dQw4w9WgXcQ\n".
const std::array<QRegularExpression, 5>& urlPatterns() {
    static const std::array<QRegularExpression, 5> patterns = [] {
        const QString shortHost =
            QRegularExpression::escape(QString::fromUtf8(build::kVideoShortHost));
        return std::array<QRegularExpression, 5>{
            QRegularExpression(QStringLiteral(R"(youtube\..+?/watch.*?v=(.*?)(?:&|/|\z))")),
            QRegularExpression(shortHost + QStringLiteral(R"(/(.*?)(?:\?|&|/|\z))")),
            QRegularExpression(QStringLiteral(R"(youtube\..+?/embed/(.*?)(?:\?|&|/|\z))")),
            QRegularExpression(QStringLiteral(R"(youtube\..+/shorts/([A-Za-z0-9-_]+\z))")),
            QRegularExpression(QStringLiteral(R"(youtube\..+?/live/(.*?)(?:\?|&|/|\z))")),
        };
    }();
    return patterns;
}

bool isIdChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' ||
           u == '-';
}

}  // namespace

VideoId::VideoId(const QString& idOrUrl) {
    auto id = parseVideoId(idOrUrl);
    if (!id) {
        throw InvalidArgumentError(QStringLiteral("idOrUrl"),
                                   QStringLiteral("Invalid YouTube video ID or URL"), idOrUrl);
    }
    value_ = std::move(*id);
}

bool VideoId::validateVideoId(QStringView id) {
    return !isNullOrWhiteSpace(id) && id.size() == 11 &&
           std::all_of(id.begin(), id.end(), isIdChar);
}

std::optional<QString> VideoId::parseVideoId(QStringView idOrUrl) {
    if (isNullOrWhiteSpace(idOrUrl)) {
        return std::nullopt;
    }
    if (validateVideoId(idOrUrl)) {
        return idOrUrl.toString();
    }
    for (const QRegularExpression& pattern : urlPatterns()) {
        const QRegularExpressionMatch match = pattern.match(idOrUrl);
        if (!match.hasMatch()) {
            continue;
        }
        const QStringView id = match.capturedView(1);
        if (validateVideoId(id)) {
            return id.toString();
        }
    }
    return std::nullopt;
}

Value VideoId::toJson() const { return Map{{QStringLiteral("value"), value_}}; }

}  // namespace tunora::unspool
