#include "youtube_unspool/reverse_engineering/youtube_api_client.h"

#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

namespace tunora::unspool {

YoutubeApiClient YoutubeApiClient::androidVrContext(const QUrl& videoOrigin) {
    const Map client{
        {QStringLiteral("clientName"), "ANDROID_VR"},
        {QStringLiteral("clientVersion"), "1.56.21"},
        {QStringLiteral("deviceModel"), "Quest 3"},
        {QStringLiteral("osVersion"), "12"},
        {QStringLiteral("osName"), "Android"},
        {QStringLiteral("androidSdkVersion"), "32"},
        {QStringLiteral("hl"), "en"},
        {QStringLiteral("timeZone"), "UTC"},
        {QStringLiteral("utcOffsetMinutes"), 0},
    };
    return YoutubeApiClient{
        .payload = Map{{QStringLiteral("context"), Map{{QStringLiteral("client"), client}}}},
        .apiUrl = playerEndpoint(videoOrigin).toString(),
        .headers = {},
    };
}

Value YoutubeApiClient::toJson() const {
    Map headerMap;
    for (const auto& [name, value] : headers) {
        headerMap.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    }
    return Map{{QStringLiteral("payload"), payload},
               {QStringLiteral("apiUrl"), apiUrl},
               {QStringLiteral("headers"), headerMap}};
}

}  // namespace tunora::unspool
