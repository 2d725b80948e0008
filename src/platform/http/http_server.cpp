/*
 * Serves HTTP/1.x on the loopback interface, with one coroutine per served connection on the event
 * loop. An accepted socket takes a seat under the connection cap, if need be after another is
 * evicted, and serve() then loops: readRequest() reads head and body, handlerFor() picks the
 * handler, and the handler answers through an HttpResponder. Routes, seats and the body budget
 * live in Shared, which the coroutines co-own so that they can finish after the server is gone. A
 * responder must be started, written and finished in that order.
 */
#include "platform/http/http_server.h"

#include "platform/async/task.h"
#include "platform/core/log.h"
#include "platform/http/http_connection.h"
#include "platform/http/http_wire.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace tunora {

namespace {

QByteArray statusLine(int status) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' +
           wire::reasonPhrase(status).toByteArray();
}

// Splits a request target into decoded path and raw query:
//   origin-form   = absolute-path [ "?" query ]
//   absolute-form = "http://" authority path [ "?" query ]
//   asterisk-form = "*"
bool splitTarget(const QByteArray& target, HttpServerRequest& request) {
    QByteArray pathAndQuery = target;
    // Handled first because "*" neither starts with a slash nor parses as an http URL below.
    if (target == "*") {
        request.path = QStringLiteral("*");
        return true;
    }
    if (!target.startsWith('/')) {
        const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            return false;
        }
        pathAndQuery = url.path(QUrl::FullyEncoded).toLatin1();
        if (!pathAndQuery.startsWith('/')) {
            pathAndQuery.prepend('/');
        }
        if (url.hasQuery()) {
            pathAndQuery += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        }
    }
    const qsizetype question = pathAndQuery.indexOf('?');
    // The split comes before the decoding, so an encoded question mark stays in the path:
    // "/a%3Fb?c=%20" gives the path "/a?b" and the raw query "c=%20".
    request.path =
        QUrl::fromPercentEncoding(question < 0 ? pathAndQuery : pathAndQuery.first(question));
    request.rawQuery = question < 0 ? QByteArray() : pathAndQuery.sliced(question + 1);
    return true;
}

// A whole response refusing a request with `status`, announcing the close.
QByteArray refusal(int status) {
    const QByteArray body =
        QByteArray::number(status) + ' ' + wire::reasonPhrase(status).toByteArray() + '\n';
    const HttpHeaders headers{{"Content-Type", "text/plain"},
                              {"Content-Length", QByteArray::number(body.size())},
                              {"Connection", "close"}};
    return wire::serializeHead(statusLine(status), headers) + body;
}

// How long a connection turned away at the cap may take to close its side.
constexpr int kTurnAwayGraceMs = 1000;

// Answers a connection past the cap with 503 without serving it, and lets it
// go. The answer is followed by the end of our side of the stream; what the
// client sends meanwhile (its request, most likely) is read and dropped until
// it closes, or the grace passes: closing with unread bytes would reset the
// connection, and the reset can destroy the answer before the client reads
// it. The socket belongs to `owner` until then, so it goes with the server
// at the latest.
void turnAway(std::unique_ptr<QAbstractSocket> owned, QObject* owner) {
    // Ownership passes from the unique_ptr to the Qt parent. The socket is also the context of the
    // connections and the timer below, so none of them runs once it is deleted.
    QAbstractSocket* socket = owned.release();
    socket->setParent(owner);
    QObject::connect(socket, &QIODevice::readyRead, socket,
                     [socket] { socket->skip(socket->bytesAvailable()); });
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [socket] {
        // bytesWritten can come after a partial write, so the stream is ended only when Qt's
        // buffer is empty. Shutting down the descriptor closes just the sending side, where
        // disconnectFromHost() would close the whole socket.
        if (socket->bytesToWrite() == 0) {
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        }
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kTurnAwayGraceMs, socket, [socket] {
        // Runs only if the socket still exists. abort() may emit disconnected and so schedule the
        // deletion too; a repeated deleteLater() still deletes once.
        socket->abort();
        socket->deleteLater();
    });
    socket->write(refusal(503));
}

// The bytes of request bodies all connections hold, against their bound. A
// reservation gives its bytes back when the request it belongs to is done.
struct BodyBudget {
    // Set from the server's options in its constructor. The default of 0 admits no body bytes.
    qint64 limit = 0;
    qint64 used = 0;
};

// Holds a share of the budget for as long as it lives. Declaring the move operations removes the
// copies, so one share cannot be given back twice. The counters are plain integers without a lock,
// so reservations must stay on the server's thread. take() needs a budget and must not be called
// on a default-constructed or moved-from object.
class BodyReservation {
  public:
    BodyReservation() = default;
    explicit BodyReservation(std::shared_ptr<BodyBudget> budget) : budget_(std::move(budget)) {}
    // The source is left with no budget and no bytes, so its destructor gives nothing back.
    BodyReservation(BodyReservation&& other) noexcept
        : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}
    BodyReservation& operator=(BodyReservation&& other) noexcept {
        if (this != &other) {
            // What this object held so far must be returned before it is overwritten, or those
            // bytes would stay counted in the budget.
            release();
            budget_ = std::move(other.budget_);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    ~BodyReservation() { release(); }

    // False, taking nothing, when `bytes` more would pass the bound.
    bool take(qint64 bytes) noexcept {
        // Filling the budget exactly is allowed: with a limit of 100 and 90 used, 10 more bytes
        // fit and 11 do not.
        if (budget_->used + bytes > budget_->limit) {
            return false;
        }
        budget_->used += bytes;
        bytes_ += bytes;
        return true;
    }

  private:
    void release() noexcept {
        if (budget_) {
            budget_->used -= bytes_;
        }
        bytes_ = 0;
    }

    std::shared_ptr<BodyBudget> budget_;
    qint64 bytes_ = 0;
};

}  // namespace

// ---- HttpResponder -----------------------------------------------------------

HttpResponder::HttpResponder(HttpConnection& connection, const HttpServerRequest& request,
                             bool keepAlive)
    : connection_(connection), request_(request), keepAlive_(keepAlive) {}

QCoro::Task<> HttpResponder::send(int status, HttpHeaders headers, QByteArray body) {
    // Passing the size up front makes start() announce a Content-Length. For HEAD, 204 and 304 the
    // framing is None and write() then drops the body, so callers need no special case.
    co_await start(status, std::move(headers), body.size());
    co_await write(std::move(body));
    co_await finish();
}

QCoro::Task<> HttpResponder::start(int status, HttpHeaders headers, std::optional<qint64> length) {
    // The checks throw while the state is still Idle and before anything is written, so after a
    // refused call a different response can still be started.
    if (state_ != State::Idle) {
        throw ProgramError(
            QStringLiteral("The response to %1 has already started").arg(request_.path));
    }
    // 1xx statuses are interim responses and cannot stand as the final answer.
    if (status < 200 || status > 999) {
        throw ProgramError(QStringLiteral("Cannot answer with status %1").arg(status));
    }
    const bool bodyless = status == 204 || status == 304;
    if (headers.contains("Transfer-Encoding")) {
        throw ProgramError(
            QStringLiteral("The server chooses the transfer coding; do not set Transfer-Encoding"));
    }
    if (headers.contains("Content-Length")) {
        // A Content-Length from the caller must agree with `length` if both are given, and
        // supplies it if not. value() joins repeated fields, so two of them read as "5,5", fail to
        // parse and are refused.
        bool ok = false;
        const qint64 given = headers.value("Content-Length").toLongLong(&ok);
        if (!ok || given < 0 || (length && *length != given)) {
            throw ProgramError(
                QStringLiteral("Invalid Content-Length for the response to %1").arg(request_.path));
        }
        length = given;
    } else if (length && !bodyless) {
        headers.add("Content-Length", QByteArray::number(*length));
    }
    if (bodyless) {
        // The framing is chosen in order of preference: no body, a known length, chunks for
        // HTTP/1.1, and last the end of the connection.
        framing_ = Framing::None;
    } else if (length) {
        framing_ = Framing::Length;
        remaining_ = *length;
    } else if (request_.minorVersion >= 1) {
        framing_ = Framing::Chunked;
        headers.add("Transfer-Encoding", "chunked");
    } else {
        // HTTP/1.0 has no chunked coding, so closing the connection is what marks the end of a
        // body of unknown length. Keeping it open would leave the client waiting.
        framing_ = Framing::UntilClose;
        keepAlive_ = false;
    }
    // Comes after the framing fields are added, so that HEAD still reports the Content-Length or
    // Transfer-Encoding a GET would have.
    if (request_.method == "HEAD") {
        framing_ = Framing::None;  // the headers of GET, no body
    }
    // A close asked for by the handler counts as much as one decided here. HTTP/1.1 keeps
    // connections open by default and needs no field for it, while HTTP/1.0 closes by default and
    // must be told "keep-alive".
    if (headers.hasToken("Connection", "close")) {
        keepAlive_ = false;
    } else if (!keepAlive_) {
        headers.add("Connection", "close");
    } else if (request_.minorVersion == 0) {
        headers.add("Connection", "keep-alive");
    }
    // Set before the coroutine can suspend, so a second start() during the write is refused, and a
    // write that fails partway still counts as a response begun.
    state_ = State::Streaming;
    connection_.setActivity("sending the response");
    co_await connection_.write(wire::serializeHead(statusLine(status), headers));
}

QCoro::Task<> HttpResponder::write(QByteArray bytes) {
    if (state_ != State::Streaming) {
        throw ProgramError(
            QStringLiteral("write() outside a started response to %1").arg(request_.path));
    }
    // In chunked framing a chunk of size 0 ends the body, so an empty piece must not reach the
    // wire.
    if (bytes.isEmpty()) {
        co_return;
    }
    switch (framing_) {
        case Framing::None: break;  // HEAD, 204, 304: the body is not sent
        case Framing::Length:
            // Checked before sending, because on a connection kept open the client would read the
            // surplus bytes as the start of the next response.
            if (bytes.size() > remaining_) {
                throw ProgramError(
                    QStringLiteral("The body written for %1 exceeds its Content-Length")
                        .arg(request_.path));
            }
            remaining_ -= bytes.size();
            co_await connection_.write(std::move(bytes));
            break;
        case Framing::Chunked:
            // A chunk is its size in hexadecimal on a line of its own, the data, and a line end:
            // 26 bytes are announced as "1a". The size is read here, before the next statement
            // moves the bytes away.
            co_await connection_.write(wire::chunkStart(bytes.size()));
            co_await connection_.write(std::move(bytes));
            co_await connection_.write(QByteArray::fromRawData(wire::kChunkEnd, 2));
            break;
        case Framing::UntilClose: co_await connection_.write(std::move(bytes)); break;
    }
}

QCoro::Task<> HttpResponder::finish() {
    // A repeated finish() does nothing, so a handler may call it after send() or stream().
    if (state_ == State::Done) {
        co_return;
    }
    if (state_ == State::Idle) {
        throw ProgramError(
            QStringLiteral("finish() before the response to %1 started").arg(request_.path));
    }
    // The client would wait for the missing bytes. Throwing leaves the state at Streaming rather
    // than Done, so the response does not pass for a complete one.
    if (framing_ == Framing::Length && remaining_ > 0) {
        throw ProgramError(
            QStringLiteral("The response to %1 ended %2 bytes short of its Content-Length")
                .arg(request_.path)
                .arg(remaining_));
    }
    if (framing_ == Framing::Chunked) {
        co_await connection_.write(QByteArray::fromRawData(wire::kLastChunk, 5));
    }
    state_ = State::Done;
}

QCoro::Task<> HttpResponder::stream(int status, HttpHeaders headers, std::optional<qint64> length,
                                    ByteSource source) {
    co_await start(status, std::move(headers), length);
    // With no body to send the source is not called at all, so HEAD does not produce data just to
    // drop it. Otherwise the next piece is asked for once the last has been written; nullopt ends
    // the body, an empty piece does not.
    if (framing_ != Framing::None) {
        while (std::optional<QByteArray> piece = co_await source()) {
            co_await write(std::move(*piece));
        }
    }
    co_await finish();
}

QCoro::Task<> HttpResponder::delay(std::chrono::milliseconds duration) {
    co_await connection_.sleep(duration);
}

QCoro::Task<> HttpResponder::untilClosed() { co_await connection_.untilClosed(); }

// ---- HttpServer --------------------------------------------------------------

struct HttpServer::Shared {
    // An empty method matches any request method. The path is compared whole and with case against
    // the decoded request path, without patterns or prefixes.
    struct Route {
        QByteArray method;
        QString path;
        HttpHandler handler;
    };

    // A connection as the cap sees it. While it waits for or reads a
    // request it may be taken to make room; `since` is when that wait began
    // (on `clock`), `receivedBefore` what the connection had received then.
    struct Seat {
        // Shared with the connection's serve() coroutine, so dropping a seat does not by itself
        // destroy the connection.
        std::shared_ptr<HttpConnection> connection;
        bool reading = false;
        qint64 since = 0;
        qint64 receivedBefore = 0;
        bool evicted = false;  // taken to make room
        bool leaving = false;  // closing: no longer held against the cap
    };

    Options options;
    std::vector<Route> routes;
    HttpHandler fallback;
    std::vector<Seat> seats;
    // Must equal the number of seats whose own flag is set, as held() subtracts it from the size
    // of the list. leave(), forget() and the server's destructor keep the two in step.
    int leaving = 0;  // of seats
    QElapsedTimer clock;
    qint64 peakQueued = 0;  // of connections that have ended
    // Shared with the reservations, which sit in coroutine frames.
    std::shared_ptr<BodyBudget> bodies = std::make_shared<BodyBudget>();

    HttpHandler handlerFor(const HttpServerRequest& request) const {
        const auto find = [&](const QByteArray& method) -> const HttpHandler* {
            // The first match in the order of registration wins, so a route for any method takes
            // precedence over a specific one added after it.
            for (const Route& route : routes) {
                if (route.path == request.path &&
                    (route.method.isEmpty() || route.method == method)) {
                    return &route.handler;
                }
            }
            return nullptr;
        };
        const HttpHandler* handler = find(request.method);
        if (!handler && request.method == "HEAD") {
            // The GET handler runs unchanged; the responder leaves out the body because it sees
            // the request's own method.
            handler = find("GET");
        }
        if (handler) {
            return *handler;
        }
        if (fallback) {
            return fallback;
        }
        return [](const HttpServerRequest&, HttpResponder& responder) -> QCoro::Task<> {
            HttpHeaders headers{{"Content-Type", "text/plain"}};
            co_await responder.send(404, std::move(headers), QByteArrayLiteral("404 Not Found\n"));
        };
    }

    int held() const { return int(seats.size()) - leaving; }

    // The pointer is into the vector and holds only until `seats` next changes. It is null once
    // the seat is forgotten or the server destroyed, and callers have to expect that.
    Seat* seatOf(const HttpConnection& connection) {
        const auto it = std::find_if(seats.begin(), seats.end(), [&](const Seat& seat) {
            return seat.connection.get() == &connection;
        });
        return it == seats.end() ? nullptr : &*it;
    }

    void setReading(const HttpConnection& connection, bool reading) {
        if (Seat* seat = seatOf(connection)) {
            // Marks the start of a new wait as well, so age and bytes are counted per request and
            // not over the connection's whole life.
            seat->reading = reading;
            seat->since = clock.elapsed();
            seat->receivedBefore = connection.bytesReceived();
        }
    }

    bool isEvicted(const HttpConnection& connection) {
        const Seat* seat = seatOf(connection);
        return seat && seat->evicted;
    }

    // The connection that has sent least for longest, of those that may be
    // taken; null when none may.
    Seat* leastActive() {
        const qint64 now = clock.elapsed();
        Seat* least = nullptr;
        qint64 leastBytes = 0;
        qint64 leastAge = 0;
        for (Seat& seat : seats) {
            const qint64 age = now - seat.since;
            // A connection whose handler is running is not taken, nor one already closing, nor one
            // that has waited less than the eviction age.
            if (!seat.reading || seat.leaving || age < options.evictionAge.count()) {
                continue;
            }
            const qint64 bytes = seat.connection->bytesReceived() - seat.receivedBefore;
            // bytes / age < leastBytes / leastAge, without dividing by zero.
            const qint64 lhs = bytes * leastAge;
            const qint64 rhs = leastBytes * age;
            if (!least || lhs < rhs || (lhs == rhs && age > leastAge)) {
                least = &seat;
                leastBytes = bytes;
                leastAge = age;
            }
        }
        return least;
    }

    // Frees the connection's place at once; its coroutine answers it and
    // closes (see serve()).
    void evict(Seat& seat) {
        // Set before the reads are cut, because serve() tells an eviction from an ordinary end of
        // input by this flag.
        seat.evicted = true;
        leave(seat);
        seat.connection->cutReads();
    }

    // Frees the place of a connection that is closing: a refusal, say, may
    // linger for a while.
    void leave(Seat& seat) {
        // Counting a seat twice would make held() too low and let in more connections than the cap
        // allows.
        if (!seat.leaving) {
            seat.leaving = true;
            ++leaving;
        }
    }
    void leave(const HttpConnection& connection) {
        if (Seat* seat = seatOf(connection)) {
            leave(*seat);
        }
    }

    void forget(const std::shared_ptr<HttpConnection>& connection) {
        // Kept before the seat goes, since peakQueuedBytes() can ask only the connections still
        // seated.
        peakQueued = qMax(peakQueued, connection->peakQueued());
        const auto it = std::find_if(seats.begin(), seats.end(), [&](const Seat& seat) {
            return seat.connection == connection;
        });
        if (it != seats.end()) {
            // A seat that was leaving takes its count with it: 10 seats with 1 leaving hold 9, and
            // after it is erased 9 seats with 0 leaving still hold 9. The seat may be missing
            // altogether if the server's destructor has cleared the list.
            leaving -= it->leaving ? 1 : 0;
            seats.erase(it);
        }
    }
};

HttpServer::HttpServer() : HttpServer(Options{}) {}

HttpServer::HttpServer(Options options)
    : tcp_(std::make_unique<QTcpServer>()), shared_(std::make_shared<Shared>()) {
    shared_->options = options;
    shared_->bodies->limit = options.maxBufferedBodyBytes;
    shared_->clock.start();
    QObject::connect(tcp_.get(), &QTcpServer::newConnection, tcp_.get(), [this] {
        // One signal may stand for several pending connections, so the queue is drained.
        while (QTcpSocket* accepted = tcp_->nextPendingConnection()) {
            // QTcpServer is the parent of the sockets it hands out. Without this both it and the
            // unique_ptr would delete the socket.
            accepted->setParent(nullptr);
            std::unique_ptr<QAbstractSocket> socket(accepted);
            // At the cap an idle or slow connection makes way if there is one, else the newcomer
            // is turned away. An eviction lowers held() by one at once, so with a cap of 100 the
            // newcomer brings it from 99 back to 100.
            if (shared_->held() >= shared_->options.maxConnections) {
                // The messages name no client: at the cap they come in
                // floods, which the log folds by their text.
                if (Shared::Seat* seat = shared_->leastActive()) {
                    httpLog().warning(
                        QStringLiteral("Closing the connection that has sent least for longest: "
                                       "%1 are open")
                            .arg(shared_->held()));
                    // `seat` points into the vector, so it must be used before the push_back
                    // below, which may move the elements.
                    shared_->evict(*seat);
                } else {
                    httpLog().warning(
                        QStringLiteral("Refusing a connection: %1 are open").arg(shared_->held()));
                    turnAway(std::move(socket), tcp_.get());
                    continue;
                }
            }
            const QString peer = QStringLiteral("client %1:%2")
                                     .arg(socket->peerAddress().toString())
                                     .arg(socket->peerPort());
            auto connection = std::make_shared<HttpConnection>(
                std::move(socket), QStringLiteral("127.0.0.1"), peer, shared_->options.idleTimeout);
            connection->setMaxQueued(shared_->options.maxQueuedBytes);
            try {
                // Done before the seat is added: on failure the connection is simply dropped, and
                // no seat is left behind without a coroutine to forget it.
                connection->keepWritableAfterPeerCloses();
            } catch (const HttpError& e) {
                httpLog().warning(QStringLiteral("Refusing a connection: %1").arg(e.message()));
                continue;
            }
            shared_->seats.push_back({connection});
            // Served from the loop, not inside QTcpServer's signal.
            postToLoop([shared = shared_, connection] {
                detach(serve(shared, connection), "HTTP connection");
            });
        }
    });
}

HttpServer::~HttpServer() {
    // Stops accepting first, so that no new connection arrives while the present ones are ended.
    tcp_->close();
    // Copied out because a resumed coroutine ends in forget(), which changes `seats` and would
    // upset a loop over it. With the list already cleared, forget() finds nothing to erase.
    std::vector<std::shared_ptr<HttpConnection>> connections;
    for (const Shared::Seat& seat : shared_->seats) {
        connections.push_back(seat.connection);
    }
    shared_->seats.clear();
    shared_->leaving = 0;
    for (const auto& connection : connections) {
        connection->fail(HttpError::Kind::Aborted, QStringLiteral("The server was closed"));
    }
    // A second pass, so that by the time one coroutine runs again the other connections have been
    // failed too.
    for (const auto& connection : connections) {
        connection->resumeWaiter();
    }
}

quint16 HttpServer::listen() {
    // Port 0 lets the system pick a free port. Calling listen() again while listening returns the
    // same port.
    if (!tcp_->isListening() && !tcp_->listen(QHostAddress::LocalHost, 0)) {
        throw HttpError(HttpError::Kind::Network, QStringLiteral("127.0.0.1"),
                        QStringLiteral("Cannot listen on 127.0.0.1: %1").arg(tcp_->errorString()));
    }
    return tcp_->serverPort();
}

quint16 HttpServer::port() const { return tcp_->serverPort(); }

// Useful only after listen(), as the port is 0 before it.
QUrl HttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

QUrl HttpServer::url(const QString& pathAndQuery) const {
    // The text is appended directly after the port, so it has to start with "/": "/a?b=1" works,
    // while "a" would run into the port number.
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void HttpServer::route(QByteArray method, QString path, HttpHandler handler) {
    // An existing route with the same method and path is replaced. The new one goes to the end,
    // which matters where routes overlap, since the first match wins.
    std::erase_if(shared_->routes,
                  [&](const Shared::Route& r) { return r.method == method && r.path == path; });
    shared_->routes.push_back({std::move(method), std::move(path), std::move(handler)});
}

void HttpServer::setFallback(HttpHandler handler) { shared_->fallback = std::move(handler); }

qint64 HttpServer::peakQueuedBytes() const {
    // The highest peak of a single connection, not a sum: peaks of 3 and 5 MB give 5 MB.
    qint64 peak = shared_->peakQueued;
    for (const Shared::Seat& seat : shared_->seats) {
        peak = qMax(peak, seat.connection->peakQueued());
    }
    return peak;
}

// Connections that are closing are left out, so more sockets than this may be open for a while.
int HttpServer::connectionCount() const { return shared_->held(); }

qint64 HttpServer::bufferedBodyBytes() const { return shared_->bodies->used; }

namespace {

// Answers a request that cannot be served, then closes.
QCoro::Task<> reject(HttpConnection& connection, int status) {
    co_await connection.write(refusal(status));
    co_await connection.closeLingering(std::chrono::milliseconds(kTurnAwayGraceMs));
}

// The next request on a connection, or why there is none: `refusal` is the
// status to refuse it with, and neither is set when the client closed.
struct Incoming {
    std::optional<HttpServerRequest> request;
    int refusal = 0;
    BodyReservation body{};  // what the request's body holds of the budget
};

QCoro::Task<Incoming> readRequest(HttpConnection& connection, const HttpServer::Options& options,
                                  std::shared_ptr<BodyBudget> bodies) {
    // Order matters here: the head is read and parsed, the framing and target are checked, and
    // only then is the body read. Whatever can be refused from the head alone is refused before
    // the body is asked for.
    connection.setActivity("waiting for a request");
    const HttpConnection::Head head =
        co_await connection.readHead(&wire::couldStartRequest, options.headTimeout);
    if (head.status == HttpConnection::HeadStatus::TooLarge) {
        co_return Incoming{std::nullopt, 431};
    }
    if (head.status == HttpConnection::HeadStatus::TimedOut) {
        httpLog().debug(QStringLiteral("%1 sent no complete request head within %2 ms")
                            .arg(connection.peer())
                            .arg(options.headTimeout.count()));
        co_return Incoming{std::nullopt, 408};
    }
    if (head.status == HttpConnection::HeadStatus::End ||
        head.status == HttpConnection::HeadStatus::Truncated) {
        co_return Incoming{};  // the client closed, between requests or inside a head
    }
    std::optional<wire::RequestHead> parsed = wire::parseRequestHead(head.bytes);
    if (!parsed) {
        co_return Incoming{std::nullopt, 400};
    }
    HttpServerRequest request;
    request.method = std::move(parsed->method);
    request.target = std::move(parsed->target);
    request.minorVersion = parsed->minorVersion;
    request.headers = std::move(parsed->headers);
    const std::optional<wire::BodyFraming> framing = wire::requestFraming(request.headers);
    // Without valid framing there is no telling where this request ends and the next begins, so it
    // is refused instead of guessed at.
    if (!framing || !splitTarget(request.target, request)) {
        co_return Incoming{std::nullopt, 400};
    }
    if (framing->kind == wire::BodyFraming::Kind::None) {
        co_return Incoming{std::move(request)};
    }
    // A declared length over the limit is refused before the body is read. A chunked body declares
    // none and is caught by the running count below.
    if (framing->kind == wire::BodyFraming::Kind::Length &&
        framing->length > options.maxBodyBytes) {
        co_return Incoming{std::nullopt, 413};
    }

    if (request.headers.hasToken("Expect", "100-continue")) {
        // Sent after the size check, so that a client waiting for leave to send does not upload a
        // body that is refused by its length.
        co_await connection.write(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    }
    connection.setActivity("reading the request body");
    HttpBodyReader reader(*framing);
    // Grows with each piece read. Where this coroutine returns a refusal or throws, the
    // reservation is destroyed with its frame and the bytes go back to the budget.
    BodyReservation reservation(std::move(bodies));
    connection.setReadDeadline(options.bodyTimeout);
    // The destructor lifts the deadline on every way out, returns and exceptions alike. Left in
    // place, it could cut short a later read on the same connection.
    struct LiftDeadline {
        HttpConnection& connection;
        ~LiftDeadline() { connection.setReadDeadline({}); }
    } lift{connection};
    try {
        while (std::optional<QByteArray> piece =
                   co_await reader.next(connection, kBodyChunkBytes)) {
            // Tested before the piece is appended, so the stored body does not grow past the
            // limit, whatever its framing.
            if (request.body.size() + piece->size() > options.maxBodyBytes) {
                co_return Incoming{std::nullopt, 413};
            }
            if (!reservation.take(piece->size())) {
                httpLog().warning(
                    QStringLiteral("Refusing the body of %1 %2: request bodies hold %3 bytes")
                        .arg(QString::fromLatin1(request.method), request.path)
                        .arg(options.maxBufferedBodyBytes));
                co_return Incoming{std::nullopt, 503};
            }
            request.body += *piece;
        }
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::Malformed) {
            co_return Incoming{std::nullopt, 400};  // broken chunk framing
        }
        // Past the body's deadline the connection still stands; an idle one
        // has failed and has nobody left to answer.
        if (e.kind() != HttpError::Kind::TimedOut || connection.failed()) {
            // Leads to the catch in serve(), which logs the end of the connection without an
            // answer.
            throw;
        }
        httpLog().debug(QStringLiteral("%1 sent no complete request body within %2 ms")
                            .arg(connection.peer())
                            .arg(options.bodyTimeout.count()));
        co_return Incoming{std::nullopt, 408};
    }
    // The reservation travels with the request, so the body stays counted while the handler works
    // on it.
    co_return Incoming{std::move(request), 0, std::move(reservation)};
}

}  // namespace

// Runs one connection from first request to close. Both pointers are taken by value, so the
// coroutine's frame keeps the state and the connection alive even after the server has dropped
// them.
QCoro::Task<> HttpServer::serve(std::shared_ptr<Shared> shared,
                                std::shared_ptr<HttpConnection> connection) {
    try {
        for (;;) {
            // The connection can be evicted only between this call and the matching one after the
            // read, so a running handler is not cut off by it.
            shared->setReading(*connection, true);
            // Used after an eviction to tell a request begun from an idle connection. Bytes of a
            // next request that came in during the previous one lie before this mark, which is why
            // the unread input is looked at too.
            const qint64 receivedBefore = connection->bytesReceived();
            Incoming incoming = co_await readRequest(*connection, shared->options, shared->bodies);
            shared->setReading(*connection, false);
            // If a whole request was read despite the eviction, it is still served, and the
            // connection is closed after its answer.
            if (shared->isEvicted(*connection) && !incoming.request) {
                // Taken to make room: a request begun is refused as at the
                // cap; an idle connection just closes.
                if (connection->bytesReceived() > receivedBefore ||
                    !connection->input().isEmpty()) {
                    co_await reject(*connection, 503);
                } else {
                    co_await connection->close();
                }
                break;
            }
            if (incoming.refusal != 0) {
                shared->leave(*connection);  // while the refusal lingers
                co_await reject(*connection, incoming.refusal);
                break;
            }
            if (!incoming.request) {
                // The client closed, or ended its side: send what it still
                // has coming, then close.
                co_await connection->close();
                break;
            }
            // Both this reference and the responder depend on `incoming`, which must outlive the
            // handler. It is destroyed at the end of each turn of the loop, which returns the
            // body's bytes to the budget before the next read.
            const HttpServerRequest& request = *incoming.request;
            // HTTP/1.1 stays open unless the client says "close"; HTTP/1.0 closes unless it says
            // "keep-alive".
            const bool keepAlive = request.minorVersion >= 1
                                       ? !request.headers.hasToken("Connection", "close")
                                       : request.headers.hasToken("Connection", "keep-alive");
            HttpResponder responder(*connection, request, keepAlive);
            // A copy: the routes may change while it runs.
            const HttpHandler handler = shared->handlerFor(request);
            std::exception_ptr failure;
            try {
                co_await handler(request, responder);
            } catch (...) {
                // Kept for later because co_await is not allowed inside a catch block, and the
                // answer to a failure has to be awaited.
                failure = std::current_exception();
            }
            if (!connection->isOpen()) {
                break;  // the client left or the server closed; nothing more to say
            }
            if (failure) {
                httpLog().warning(QStringLiteral("The handler for %1 %2 failed: %3")
                                      .arg(QString::fromLatin1(request.method), request.path,
                                           describeException(failure)));
            } else if (!responder.started()) {
                httpLog().warning(QStringLiteral("The handler for %1 %2 returned without answering")
                                      .arg(QString::fromLatin1(request.method), request.path));
            }
            // A 500 is possible only while no response has begun. After that it would land in the
            // middle of the one being sent, so a response that broke off is ended by the close
            // below.
            if (!responder.started()) {
                co_await reject(*connection, 500);
                break;
            }
            if (!responder.finished() || !responder.keepAlive() || shared->isEvicted(*connection)) {
                // A body left unfinished can only be ended by closing.
                co_await connection->close();
                break;
            }
        }
    } catch (const std::exception& e) {
        // Failures of the connection itself, such as a client gone in the middle of a body, end up
        // here and are not passed on.
        httpLog().debug(QStringLiteral("Connection from %1 ended: %2")
                            .arg(connection->peer(), QString::fromUtf8(e.what())));
    }
    // Reached from each break and from the catch above. A seat not given back would count against
    // the cap for as long as the server lives.
    shared->forget(connection);
}

}  // namespace tunora
