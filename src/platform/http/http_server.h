#pragma once

// HttpServer: a small HTTP/1.1 server on QTcpServer, bound to 127.0.0.1 on a
// port the OS chooses. It backs the local stream server, the audio player's
// byte-range bridge and the fake servers of the tests.
//
// - Keep-alive: requests on one connection are read and answered one after
//   the other, so pipelined requests are answered in order. "Connection:
//   close" (or HTTP/1.0 without keep-alive) closes after the response.
// - Handlers are coroutines answering through an HttpResponder: a whole body,
//   or a stream written piece by piece. write() returns once no more than
//   Options::maxQueuedBytes wait unsent, so a slow client holds the handler
//   back instead of filling memory.
// - Framing is the server's: Content-Length when the length is known,
//   chunked otherwise. HEAD gets the headers of GET, Content-Length included,
//   and no body; a HEAD request without a HEAD route is given to the GET one.
// - Garbage is answered, never trusted: a malformed head → 400, a head over
//   64 KiB → 431, a body over Options::maxBodyBytes → 413, each followed by
//   closing the connection. A handler that throws before answering → 500,
//   logged; one that throws or returns in the middle of a body has the
//   connection closed, so the client sees a cut body, not a short one.
// - Slow or greedy clients cannot hold the server: a connection idle for
//   Options::idleTimeout (no request, or a client that stops reading) is
//   closed; a request head not complete within Options::headTimeout of its
//   first byte, however steadily it trickles, gets 408, and so does a body
//   not complete within Options::bodyTimeout of the end of its head; a body
//   that would take the request bodies buffered by all connections together
//   past Options::maxBufferedBodyBytes gets 503. Each then closes.
// - At Options::maxConnections, a newcomer takes the place of the connection
//   that has sent least for longest: of those waiting for or reading a
//   request for Options::evictionAge at least, the one that has received the
//   fewest bytes per second of that wait (of equals, the one waiting
//   longest). It is answered 503 and closed, or just closed when it was idle
//   between requests. Connections being answered are never taken. So
//   clients that hold connections without ever finishing a request cannot
//   keep newcomers out, however quickly they come back. When no connection
//   can be taken, the newcomer is answered 503 at once and closed, never
//   held.
// - A client that ends its side of the connection after its request (a
//   half-close) still gets its answer; then the connection closes.

#include "platform/http/http_headers.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace tunora {

class HttpConnection;

struct HttpServerRequest {
    QByteArray method;
    QByteArray target;    // as received
    QString path;         // percent-decoded
    QByteArray rawQuery;  // after '?', as received
    HttpHeaders headers;
    QByteArray body;
    int minorVersion = 1;  // HTTP/1.x

    QUrlQuery query() const { return QUrlQuery(QString::fromLatin1(rawQuery)); }
};

// A body produced on demand: each call gives the next piece, nullopt at the end.
using ByteSource = std::function<QCoro::Task<std::optional<QByteArray>>()>;

// Answers one request. A response is started once (send(), start() or
// stream()) and its body finished once; ProgramError for anything else, and
// for writing more than a promised Content-Length. After the connection fails
// (the client left, the server was closed), every await throws HttpError.
class HttpResponder {
  public:
    const HttpServerRequest& request() const noexcept { return request_; }

    // A complete response with a Content-Length body.
    QCoro::Task<> send(int status, HttpHeaders headers = {}, QByteArray body = {});

    // Starts a streamed response. With `length` (or a Content-Length field)
    // the body must be exactly that long; without, it is chunked (for an
    // HTTP/1.0 client it ends with the connection).
    QCoro::Task<> start(int status, HttpHeaders headers = {},
                        std::optional<qint64> length = std::nullopt);
    QCoro::Task<> write(QByteArray bytes);
    // Ends the body. ProgramError when a promised length is not reached.
    QCoro::Task<> finish();
    // start(), the source's pieces, finish(). The source is not pulled for HEAD.
    QCoro::Task<> stream(int status, HttpHeaders headers, std::optional<qint64> length,
                         ByteSource source);

    // Waits before answering; cut short (throwing) when the connection fails.
    QCoro::Task<> delay(std::chrono::milliseconds duration);
    // Completes when the client closes the connection; holds a response open.
    QCoro::Task<> untilClosed();

    bool started() const noexcept { return state_ != State::Idle; }
    bool finished() const noexcept { return state_ == State::Done; }
    bool keepAlive() const noexcept { return keepAlive_; }

  private:
    friend class HttpServer;
    enum class State { Idle, Streaming, Done };
    enum class Framing { None, Length, Chunked, UntilClose };
    HttpResponder(HttpConnection& connection, const HttpServerRequest& request, bool keepAlive);

    HttpConnection& connection_;
    const HttpServerRequest& request_;
    bool keepAlive_;
    State state_ = State::Idle;
    Framing framing_ = Framing::None;
    qint64 remaining_ = 0;
};

using HttpHandler = std::function<QCoro::Task<>(const HttpServerRequest&, HttpResponder&)>;

class HttpServer {
  public:
    struct Options {
        qint64 maxBodyBytes = 16 * 1024 * 1024;
        qint64 maxQueuedBytes = 1024 * 1024;
        std::chrono::milliseconds idleTimeout{60000};
        std::chrono::milliseconds headTimeout{10000};
        std::chrono::milliseconds bodyTimeout{30000};
        qint64 maxBufferedBodyBytes = 64 * 1024 * 1024;
        int maxConnections = 256;
        std::chrono::milliseconds evictionAge{1000};
    };

    HttpServer();
    explicit HttpServer(Options options);
    // Closes every connection. Handlers waiting on their connection resume
    // before this returns, with HttpError(Aborted).
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts listening on 127.0.0.1 on a port the OS chooses; returns it.
    // Throws HttpError when the socket cannot be bound.
    quint16 listen();
    quint16 port() const;
    // "http://127.0.0.1:PORT"
    QUrl baseUrl() const;
    // baseUrl() with `pathAndQuery` ("/a/b?c=d") appended as given.
    QUrl url(const QString& pathAndQuery) const;

    // Routes an exact method and (decoded) path; an empty method matches any.
    // A later route for the same method and path replaces the earlier.
    void route(QByteArray method, QString path, HttpHandler handler);
    // Answers what no route matches (404 without one).
    void setFallback(HttpHandler handler);

    // The most unsent bytes any connection has held at once, for tests.
    qint64 peakQueuedBytes() const;
    // The connections held against Options::maxConnections.
    int connectionCount() const;
    // The bytes of request bodies held now, all connections together.
    qint64 bufferedBodyBytes() const;

  private:
    struct Shared;
    static QCoro::Task<> serve(std::shared_ptr<Shared> shared,
                               std::shared_ptr<HttpConnection> connection);

    std::unique_ptr<QTcpServer> tcp_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tunora
