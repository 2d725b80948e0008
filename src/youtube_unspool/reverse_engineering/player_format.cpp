#include "youtube_unspool/reverse_engineering/player_format.h"

#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/get_or_null_map.h"
#include "youtube_unspool/extensions/media_type_text.h"
#include "youtube_unspool/extensions/query_string.h"
#include "youtube_unspool/extensions/string_utility.h"

#include <QRegularExpression>

namespace tunora::unspool {

namespace {

using Get = GetOrNullMap;

}  // namespace

PlayerFormatStreamInfo::PlayerFormatStreamInfo(Value format, StreamSource source)
    : format_(std::move(format)), source_(source) {}

std::int64_t PlayerFormatStreamInfo::tag() const {
    auto tag = Get::getT<std::int64_t>(format_, QStringLiteral("itag"));
    if (!tag) {
        throwMissing(QStringLiteral("itag"));
    }
    return *tag;
}

QString PlayerFormatStreamInfo::url() const {
    return url_.get([this] {
        if (auto url = Get::getT<QString>(format_, QStringLiteral("url"))) {
            return *url;
        }
        for (const char* key : {"cipher", "signatureCipher"}) {
            const QString query =
                Get::getT<QString>(format_, QLatin1String(key)).value_or(QString());
            if (auto url = queryParameter(query, QStringLiteral("url"))) {
                return *url;
            }
        }
        throwMissing(QStringLiteral("url"));
    });
}

std::optional<std::int64_t> PlayerFormatStreamInfo::contentLength() const {
    return contentLength_.get([this]() -> std::optional<std::int64_t> {
        if (auto text = Get::getT<QString>(format_, QStringLiteral("contentLength"))) {
            return parseInteger(*text);
        }
        static const QRegularExpression contentLenExp(QStringLiteral(R"([\?&]clen=(\d+))"));
        const QRegularExpressionMatch match = contentLenExp.match(url());
        return match.hasMatch() ? parseInteger(match.captured(1)) : std::nullopt;
    });
}

MediaType PlayerFormatStreamInfo::codec() const {
    return codec_.get([this] {
        auto mimeType = Get::getT<QString>(format_, QStringLiteral("mimeType"));
        if (!mimeType) {
            throwMissing(QStringLiteral("mimeType"));
        }
        return parseMediaType(*mimeType);
    });
}

bool PlayerFormatStreamInfo::isAudioOnly() const { return codec().type == QLatin1String("audio"); }

std::optional<QString> PlayerFormatStreamInfo::codecs() const {
    auto codecs = codec().parameter(u"codecs");
    return codecs ? std::optional(codecs->toLower()) : std::nullopt;
}

// "codecs" of a format carrying video lists the video codec first and, for a
// muxed format, the audio codec last: "avc1.42001e, mp4a.40.2".
std::optional<QString> PlayerFormatStreamInfo::audioCodec() const {
    auto all = codecs();
    if (isAudioOnly() || !all) {
        return all;
    }
    const QStringList parts = all->split(QLatin1Char(','));
    return parts.size() == 1 ? std::nullopt : std::optional(parts.last().trimmed());
}

std::optional<QString> PlayerFormatStreamInfo::videoCodec() const {
    if (isAudioOnly()) {
        return std::nullopt;
    }
    auto all = codecs();
    if (!all) {
        return std::nullopt;
    }
    const QString first = all->section(QLatin1Char(','), 0, 0).trimmed();
    return first.isEmpty() ? std::nullopt : std::optional(first);
}

QString PlayerFormatStreamInfo::container() const { return codec().subtype; }

std::optional<std::int64_t> PlayerFormatStreamInfo::bitrate() const {
    return Get::getT<std::int64_t>(format_, QStringLiteral("bitrate"));
}

std::optional<std::int64_t> PlayerFormatStreamInfo::framerate() const {
    return Get::getT<std::int64_t>(format_, QStringLiteral("fps"));
}

std::optional<QString> PlayerFormatStreamInfo::qualityLabel() const {
    return Get::getT<QString>(format_, QStringLiteral("qualityLabel")).value_or(QString());
}

std::optional<std::int64_t> PlayerFormatStreamInfo::videoWidth() const {
    return Get::getT<std::int64_t>(format_, QStringLiteral("width"));
}

std::optional<std::int64_t> PlayerFormatStreamInfo::videoHeight() const {
    return Get::getT<std::int64_t>(format_, QStringLiteral("height"));
}

std::optional<AudioTrack> PlayerFormatStreamInfo::audioTrack() const {
    const Value track = Get::get(format_, QStringLiteral("audioTrack"));
    if (track.isNull()) {
        return std::nullopt;
    }
    auto displayName = Get::getT<QString>(track, QStringLiteral("displayName"));
    auto id = Get::getT<QString>(track, QStringLiteral("id"));
    auto isDefault = Get::getT<bool>(track, QStringLiteral("audioIsDefault"));
    if (!displayName || !id || !isDefault) {
        throwMissing(QStringLiteral("audioTrack.displayName, id and audioIsDefault"));
    }
    return AudioTrack(*displayName, *id, *isDefault);
}

}  // namespace tunora::unspool
