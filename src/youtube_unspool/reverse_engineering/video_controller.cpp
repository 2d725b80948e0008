#include "youtube_unspool/reverse_engineering/video_controller.h"

#include "platform/json/json.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

namespace tunora::unspool {

namespace {

// A configuration value as the request carries it: text as it is, other
// values as written in JSON (20000 → "20000").
QString valueText(const Value& value) {
    return value.isText() ? value.toText() : writeJsonText(value);
}

}  // namespace

Task<PlayerResponse> VideoController::getPlayerResponse(VideoId videoId, YoutubeApiClient client,
                                                        std::optional<WatchPage> watchPage,
                                                        Deadline deadline) {
    // Body: the context's payload, "videoId", then "playbackContext" when the
    // page names its signature timestamp.
    Map body = client.payload.deepCopy().toMap();
    body.insert(QStringLiteral("videoId"), videoId.value());
    if (watchPage) {
        if (const Value* sts = watchPage->ytCfg().toMap().find(QStringLiteral("STS"))) {
            body.insert(QStringLiteral("playbackContext"),
                        Map{{QStringLiteral("contentPlaybackContext"),
                             Map{{QStringLiteral("html5Preference"), "HTML5_PREF_WANTS"},
                                 {QStringLiteral("signatureTimestamp"), valueText(*sts)}}}});
        }
    }

    const Value& context = client.payload["context"]["client"];
    HttpHeaders headers;
    if (const Value& userAgent = context["userAgent"]; !userAgent.isNull()) {
        headers.add("User-Agent", userAgent.toText().toUtf8());
    }
    headers.add("X-Youtube-Client-Name", context["clientName"].toText().toUtf8());
    headers.add("X-Youtube-Client-Version", context["clientVersion"].toText().toUtf8());
    if (watchPage) {
        headers.add(
            "X-Goog-Visitor-Id",
            watchPage->ytCfg()["INNERTUBE_CONTEXT"]["client"]["visitorData"].toText().toUtf8());
    }
    const QUrl& origin = httpClient_.config().videoOrigin;
    headers.add("Origin",
                origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                    .toString(QUrl::FullyEncoded)
                    .toUtf8());
    headers.add("Sec-Fetch-Mode", "navigate");
    headers.add("Content-Type", "application/json");
    if (watchPage) {
        headers.add("Cookie", watchPage->cookieString().toUtf8());
    }
    for (const auto& [name, value] : client.headers) {
        headers.set(name, value);
    }

    const QString answer =
        co_await httpClient_.postString(body, std::move(headers), std::move(deadline));
    co_return PlayerResponse::parse(answer);
}

}  // namespace tunora::unspool
