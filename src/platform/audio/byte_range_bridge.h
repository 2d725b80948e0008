#pragma once

// ByteRangeBridge: serves byte-range sources to libmpv over loopback HTTP.
//
// Each registered source gets its own address, http://127.0.0.1:PORT/range/N.
// A request's Range becomes a call of the source:
//
//   Range: bytes=a-b    request(a, b + 1)   → 206, Content-Range a-b'/total
//   Range: bytes=a-     request(a, open)    → 206, Content-Range a-(total-1)/total
//   no Range            request(open, open) → 200 with the whole length
//
// An open-ended answer that the source cut short of the end (a throttled
// stream is fetched in pieces) is continued with further requests, so the
// decoder sees one body to the end, as its Content-Length promised. Bodies
// stream with back-pressure and are never held whole; when the decoder drops
// the connection (a seek, a skip, a stop) the source's stream is dropped,
// which gives its upstream transfer up. A start past the end is answered 416;
// any other failure of the source 500, and its message is kept for the player
// to report (lastFailure()).
//
// libmpv gives up on an address that sends nothing for its network time-out.
// prepare() lets the player ask the source for the decoder's first range
// before libmpv opens the address (from libmpv's on_load hook), however long
// the source takes to resolve; the answer waits for the request.

#include "platform/async/task.h"
#include "platform/audio/audio_source.h"
#include "platform/http/http_server.h"

#include <QHash>
#include <QUrl>

#include <memory>

namespace tunora {

class ByteRangeBridge {
  public:
    // Listens at once; throws HttpError when it cannot.
    ByteRangeBridge();
    ~ByteRangeBridge();
    ByteRangeBridge(const ByteRangeBridge&) = delete;
    ByteRangeBridge& operator=(const ByteRangeBridge&) = delete;

    // The address libmpv is to open for the source.
    QUrl add(std::shared_ptr<ByteRangeSource> source);
    // Forgets the address; requests already running go on to their end.
    void remove(const QUrl& url);
    bool serves(const QUrl& url) const;

    // Asks the source for the first range the decoder asks (bytes=0-) and
    // keeps the answer, or its failure, for that request. A call while one
    // is running for the address waits for that one's answer rather than
    // asking again. Nothing is asked once the decoder has asked the address
    // itself (libmpv opens the next entry ahead of its turn and plays what
    // it opened): while its request waits for the source, or once one was
    // answered. Never throws.
    Task<> prepare(QUrl url);

    // The message of the latest failed request of the address; empty when none.
    QString lastFailure(const QUrl& url) const;

    HttpServer& server() noexcept { return server_; }

    struct Entry;

  private:
    static Task<> serve(std::shared_ptr<Entry> entry, const HttpServerRequest& request,
                        HttpResponder& responder);
    std::shared_ptr<Entry> find(const QString& path) const;

    HttpServer server_;
    QHash<QString, std::shared_ptr<Entry>> entries_;  // by path
    quint64 nextId_ = 1;
};

}  // namespace tunora
