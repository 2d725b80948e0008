/*
 * Converts between MediaType and its text form, turning a failed parse into a FormatError that
 * retry() can charge.
 */
#include "youtube_unspool/extensions/media_type_text.h"

#include "platform/http/http_headers.h"
#include "youtube_unspool/exceptions/errors.h"

#include <algorithm>

namespace tunora::unspool {

MediaType parseMediaType(const QString& text) {
    auto mediaType = MediaType::parse(text.toUtf8());
    if (!mediaType) {
        throw FormatError(QStringLiteral("Invalid media type: ") + text);
    }
    return std::move(*mediaType);
}

QString mediaTypeText(const MediaType& mediaType) {
    QString text = mediaType.essence();
    for (const auto& [name, value] : mediaType.parameters) {
        text += QStringLiteral("; ") + name + QLatin1Char('=');
        // all_of() is true for an empty range, so the empty value needs its own test to end up
        // quoted.
        const bool token = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
            // The range test must come before the cast: U+0141 cut to a char would be 0x41, "A",
            // and pass as a token.
            return c.unicode() < 0x80 && isHttpTokenChar(char(c.unicode()));
        });
        if (token) {
            text += value;
            continue;
        }
        text += QLatin1Char('"');
        for (QChar c : value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                text += QLatin1Char('\\');
            }
            text += c;
        }
        text += QLatin1Char('"');
    }
    return text;
}

}  // namespace tunora::unspool
