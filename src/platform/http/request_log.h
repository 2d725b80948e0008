#pragma once

// Every request the process sends is told here before it goes out: its
// method and its address, redirects included (the HTTP client and the
// window's image loading both report). One observer at a time; the
// end-to-end runs use it to see that no request leaves the loopback.
//
// Thread-safe: the window's images load on threads of their own. The
// observer runs on the reporting thread, under this log's lock.

#include <QByteArray>
#include <QUrl>

#include <functional>

namespace tunora {

using RequestObserver = std::function<void(const QByteArray& method, const QUrl& url)>;

// Replaces the observer; an empty one observes nothing.
void setRequestObserver(RequestObserver observer);

void noteRequest(const QByteArray& method, const QUrl& url);

}  // namespace tunora
