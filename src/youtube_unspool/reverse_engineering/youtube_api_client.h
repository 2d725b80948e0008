#pragma once

#include "platform/http/http_headers.h"
#include "platform/value/value.h"

#include <QString>
#include <QUrl>

namespace tunora::unspool {

// One client context of the player request: the object the request body
// starts from ({"context": {"client": {...}}}), the endpoint's address (kept
// for the JSON form; the request always goes to the player endpoint) and
// extra headers that override those the request is built with.
struct YoutubeApiClient {
    Value payload;
    QString apiUrl;
    HttpHeaders headers;

    // The Android VR client, the one context the program uses. `videoOrigin`
    // is the origin of the player endpoint. Each call makes a new payload, so
    // no caller can change another's.
    static YoutubeApiClient androidVrContext(const QUrl& videoOrigin);

    // {"payload": …, "apiUrl": …, "headers": {name: value, …}}
    Value toJson() const;
};

}  // namespace tunora::unspool
