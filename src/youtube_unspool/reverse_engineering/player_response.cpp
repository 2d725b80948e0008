#include "youtube_unspool/reverse_engineering/player_response.h"

#include "platform/json/json.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/extensions/get_or_null_map.h"
#include "youtube_unspool/extensions/query_string.h"
#include "youtube_unspool/extensions/string_utility.h"
#include "youtube_unspool/reverse_engineering/player_format.h"

#include <QRegularExpression>

namespace tunora::unspool {

namespace {

using Get = GetOrNullMap;

// The "video_id" inside a trailer's Base64 ("-" and "_" for "+" and "/")
// player answer.
std::optional<QString> videoIdInEncodedResponse(const QString& encoded) {
    QByteArray base64 = encoded.toLatin1();
    base64.replace('-', '+').replace('_', '/');
    const auto decoded =
        QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw FormatError(QStringLiteral("Invalid Base64 in the trailer's player answer"));
    }
    static const QRegularExpression videoIdExp(QStringLiteral("video_id=(.{11})"));
    const QRegularExpressionMatch match = videoIdExp.match(QString::fromUtf8(*decoded));
    return match.hasMatch() ? nullIfWhitespace(match.captured(1)) : std::nullopt;
}

}  // namespace

PlayerResponse PlayerResponse::parse(const QString& text) {
    Value root = parseJson(text);
    if (!root.isMap()) {
        throw ProgramError(QStringLiteral("The player answer is not a JSON object"));
    }
    return PlayerResponse(std::move(root));
}

const QString& PlayerResponse::playabilityStatus() const {
    return playabilityStatus_.get([this] {
        auto status = Get::getT<QString>(Get::get(root_, QStringLiteral("playabilityStatus")),
                                         QStringLiteral("status"));
        if (!status) {
            throwMissing(QStringLiteral("playabilityStatus.status"));
        }
        return *status;
    });
}

bool PlayerResponse::isVideoPlayable() const {
    return playabilityStatus().toLower() == QLatin1String("ok");
}

const std::optional<QString>& PlayerResponse::videoPlayabilityError() const {
    return videoPlayabilityError_.get([this] {
        return Get::getT<QString>(Get::get(root_, QStringLiteral("playabilityStatus")),
                                  QStringLiteral("reason"));
    });
}

std::optional<QString> PlayerResponse::previewVideoId() const {
    const Value errorScreen = Get::get(Get::get(root_, QStringLiteral("playabilityStatus")),
                                       QStringLiteral("errorScreen"));
    if (auto id = Get::getT<QString>(
            Get::get(errorScreen, QStringLiteral("playerLegacyDesktopYpcTrailerRenderer")),
            QStringLiteral("trailerVideoId"))) {
        return id;
    }
    const Value trailer = Get::get(errorScreen, QStringLiteral("ypcTrailerRenderer"));
    const QString playerVars =
        Get::getT<QString>(trailer, QStringLiteral("playerVars")).value_or(QString());
    if (auto id = queryParameter(playerVars, QStringLiteral("video_id"))) {
        return id;
    }
    if (auto encoded = Get::getT<QString>(trailer, QStringLiteral("playerResponse"))) {
        return videoIdInEncodedResponse(*encoded);
    }
    return std::nullopt;
}

StreamInfoProviderList PlayerResponse::formats(const char* key, StreamSource source) const {
    StreamInfoProviderList entries;
    if (auto list =
            Get::getList(Get::get(root_, QStringLiteral("streamingData")), QLatin1String(key))) {
        for (const Value& format : *list) {
            entries.push_back(std::make_shared<PlayerFormatStreamInfo>(format, source));
        }
    }
    return entries;
}

const StreamInfoProviderList& PlayerResponse::muxedStreams() const {
    return muxedStreams_.get([this] { return formats("formats", StreamSource::muxed); });
}

const StreamInfoProviderList& PlayerResponse::adaptiveStreams() const {
    return adaptiveStreams_.get(
        [this] { return formats("adaptiveFormats", StreamSource::adaptive); });
}

const StreamInfoProviderList& PlayerResponse::streams() const {
    return streams_.get([this] {
        StreamInfoProviderList all = muxedStreams();
        all.insert(all.end(), adaptiveStreams().begin(), adaptiveStreams().end());
        return all;
    });
}

std::optional<QString> PlayerResponse::hlsManifestUrl() const {
    return Get::getT<QString>(Get::get(root_, QStringLiteral("streamingData")),
                              QStringLiteral("hlsManifestUrl"));
}

std::optional<QString> PlayerResponse::dashManifestUrl() const {
    return Get::getT<QString>(Get::get(root_, QStringLiteral("streamingData")),
                              QStringLiteral("dashManifestUrl"));
}

}  // namespace tunora::unspool
