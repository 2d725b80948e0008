/*
 * Sends HTTP requests over one new connection per hop and gives the response body out as a stream
 * or collected whole. openStream() does the work for both: it builds the head, connects, writes,
 * reads the response head, and either starts again for a redirect or wraps the connection in an
 * HttpStream. The stream then pulls raw pieces through the body reader and, for a coded body,
 * through the decoder. The coroutines hold shared state instead of the client or stream object, so
 * either may go away during a request or a single read. Destroying the client aborts the requests
 * it still tracks.
 */
#include "platform/http/http_client.h"

#include "platform/core/log.h"
#include "platform/http/content_decoder.h"
#include "platform/http/http_connection.h"
#include "platform/http/http_wire.h"
#include "platform/http/request_log.h"

#include <QSslSocket>

#include <algorithm>
#include <vector>

namespace tunora {

namespace {

// The comparison is exact, as HTTP methods are case-sensitive: "post" is not POST here.
bool methodIs(const QByteArray& method, const char* name) { return method == name; }

QString cancelled(const QString& peer) {
    return QStringLiteral("The request to %1 was cancelled: its client was closed").arg(peer);
}

struct Endpoint {
    QString host;
    quint16 port;
    bool tls;
    QByteArray authority;  // the Host field: host, and the port when it is not the default
    QString peer() const { return QString::fromLatin1(authority); }
};

// Splits a URL into what the socket needs and what the Host field needs. For https the port 443 is
// left out of the authority, while 8443 gives "example.com:8443"; the IPv6 host ::1 with port 8080
// gives "[::1]:8080", though host itself stays without brackets for connecting.
Endpoint endpointOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || host.isEmpty()) {
        throw HttpError(
            HttpError::Kind::UnsupportedUrl, host,
            QStringLiteral(
                "Cannot request \"%1\": only http and https URLs with a host are supported")
                .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                         QUrl::RemoveQuery)));
    }
    const bool tls = scheme == QLatin1String("https");
    const int defaultPort = tls ? 443 : 80;
    const int port = url.port(defaultPort);
    QByteArray authority = url.host(QUrl::FullyEncoded).toLatin1();
    if (authority.contains(':')) {
        authority = '[' + authority + ']';  // an IPv6 literal
    }
    if (port != defaultPort) {
        authority += ':' + QByteArray::number(port);
    }
    return {host, quint16(port), tls, authority};
}

// path-absolute [ "?" query ], as encoded in the URL.
QByteArray requestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (!target.startsWith('/')) {
        target.prepend('/');
    }
    if (url.hasQuery()) {
        target += '?';
        target += url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

// The request head; the body is written after it as given.
QByteArray requestHead(const HttpRequest& request, const Endpoint& endpoint) {
    // The method goes into the request line as it is, so it must be a plain token: a space or line
    // break in it would change the line's structure.
    if (!isHttpToken(request.method)) {
        throw ProgramError(
            QStringLiteral("Invalid HTTP method \"%1\"").arg(QString::fromLatin1(request.method)));
    }
    HttpHeaders fields;
    // A Host given by the caller wins over the one from the URL, and two must not be sent.
    if (!request.headers.contains("Host")) {
        fields.add("Host", endpoint.authority);
    }
    for (const auto& [name, value] : request.headers) {
        fields.add(name, value);
    }
    const bool expectsBody = methodIs(request.method, "POST") || methodIs(request.method, "PUT") ||
                             methodIs(request.method, "PATCH");
    if (request.headers.contains("Transfer-Encoding")) {
        throw ProgramError(
            QStringLiteral("Request bodies are sent with Content-Length, not Transfer-Encoding"));
    }
    if (request.headers.contains("Content-Length")) {
        // A wrong length would leave the server waiting for bytes that never come, or reading
        // surplus ones as another request.
        if (request.headers.value("Content-Length") != QByteArray::number(request.body.size())) {
            throw ProgramError(
                QStringLiteral("The request's Content-Length disagrees with its body of %1 bytes")
                    .arg(request.body.size()));
        }
    } else if (!request.body.isEmpty() || expectsBody) {
        fields.add("Content-Length", QByteArray::number(request.body.size()));
    }
    return wire::serializeHead(request.method + ' ' + requestTarget(request.url) + " HTTP/1.1",
                               fields);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Builds the request for the next hop. A 303 turns everything but HEAD into GET, and 301 and 302
// do so for POST alone: a PUT answered with 302 stays a PUT with its body, and 307 and 308 keep
// method and body in every case.
HttpRequest redirected(const HttpRequest& from, const QUrl& to, int status) {
    HttpRequest next = from;
    next.url = to;
    const bool becomesGet = status == 303
                                ? !methodIs(from.method, "HEAD")
                                : (status == 301 || status == 302) && methodIs(from.method, "POST");
    if (becomesGet) {
        next.method = "GET";
        next.body.clear();
        // With the body gone, a Content-Length of 5 kept from the caller would disagree with 0
        // bytes, and requestHead() would throw.
        next.headers.remove("Content-Length");
        next.headers.remove("Content-Type");
        next.headers.remove("Content-Encoding");
    }
    const bool sameOrigin = from.url.scheme() == to.scheme() && from.url.host() == to.host() &&
                            from.url.port() == to.port();
    // These fields were meant for the first host. Credentials must not travel to another one, and
    // without the old Host requestHead() writes the new one.
    if (!sameOrigin) {
        next.headers.remove("Host");
        next.headers.remove("Authorization");
        next.headers.remove("Cookie");
    }
    return next;
}

// Returns the first head that is final, reading past interim ones: for 100 followed by 200, the
// 200 is returned. A 101 counts as final because no further HTTP response head follows a protocol
// switch. The connection is taken by reference, so the caller must keep it alive until this
// completes.
QCoro::Task<wire::ResponseHead> readResponseHead(HttpConnection& connection) {
    for (;;) {
        const HttpConnection::Head head = co_await connection.readHead(&wire::couldStartResponse);
        switch (head.status) {
            case HttpConnection::HeadStatus::End:
            case HttpConnection::HeadStatus::Truncated: throw connection.closedError();
            case HttpConnection::HeadStatus::TooLarge:
                throw connection.error(
                    HttpError::Kind::Malformed,
                    QStringLiteral("%1 sent a response head larger than %2 bytes")
                        .arg(connection.peer())
                        .arg(wire::kMaxHeadBytes));
            case HttpConnection::HeadStatus::TimedOut:   // not asked for: no limit
            case HttpConnection::HeadStatus::Malformed:  // parses as nothing below
            case HttpConnection::HeadStatus::Complete: break;
        }
        std::optional<wire::ResponseHead> parsed = wire::parseResponseHead(head.bytes);
        if (!parsed) {
            throw connection.error(
                HttpError::Kind::Malformed,
                QStringLiteral("%1 sent a malformed response head").arg(connection.peer()));
        }
        // Interim responses (100 Continue, 103 Early Hints) precede the real one.
        if (parsed->status / 100 != 1 || parsed->status == 101) {
            co_return std::move(*parsed);
        }
    }
}

}  // namespace

HttpRequest HttpRequest::get(QUrl url, HttpHeaders headers) {
    // The empty timeout makes openStream() use the client's own, and the last value lets redirects
    // be followed.
    return HttpRequest{"GET", std::move(url), std::move(headers), {}, std::nullopt, true};
}

HttpRequest HttpRequest::head(QUrl url, HttpHeaders headers) {
    return HttpRequest{"HEAD", std::move(url), std::move(headers), {}, std::nullopt, true};
}

HttpRequest HttpRequest::post(QUrl url, QByteArray body, HttpHeaders headers) {
    return HttpRequest{"POST",          std::move(url), std::move(headers),
                       std::move(body), std::nullopt,   true};
}

// ---- HttpStream --------------------------------------------------------------

struct HttpStream::State {
    std::shared_ptr<HttpConnection> connection;  // null once the body has ended
    HttpBodyReader reader;
    // Null when the body is passed on as received, either because it has no coding or because the
    // coding is not one the decoder handles.
    std::unique_ptr<ContentDecoder> decoder;
    // Set with the first bytes pushed, so that a body with a Content-Encoding but no content ends
    // normally instead of as a truncated stream.
    bool decoderFed = false;
    // Allows one read at a time, and tells close() whether a running read is there to release the
    // connection.
    bool reading = false;
    // Set at the end of the body, after a failure and by close(). From then on pull() returns
    // nothing and does not touch the connection, which may be null.
    bool ended = false;
    qint64 peakBuffered = 0;

    // The peak is copied before the connection goes, so peakBufferedBytes() still has an answer
    // afterwards. A second call does nothing.
    void release() noexcept {
        if (connection) {
            peakBuffered = qMax(peakBuffered, connection->peakBuffered());
            connection.reset();
        }
    }

    QCoro::Task<std::optional<QByteArray>> pull();
};

// Gives the next piece of the body, or nothing at its end. The decoder is drained before the
// network is read again, since one compressed chunk can inflate to many pieces; this keeps the
// input waiting in the decoder small.
QCoro::Task<std::optional<QByteArray>> HttpStream::State::pull() {
    while (!ended) {
        if (decoder && decoderFed) {
            QByteArray out;
            switch (decoder->pull(out, kBodyChunkBytes)) {
                case ContentDecoder::Status::Output: co_return out;
                case ContentDecoder::Status::End:
                    ended = true;  // anything after the compressed stream is dropped
                    continue;
                case ContentDecoder::Status::Corrupt:
                    throw connection->error(HttpError::Kind::Decoding,
                                            QStringLiteral("The compressed body from %1 is corrupt")
                                                .arg(connection->peer()));
                // This leaves only the switch, and control goes on to read more from the
                // connection.
                case ContentDecoder::Status::NeedInput: break;
            }
        }
        std::optional<QByteArray> raw = co_await reader.next(*connection, kBodyChunkBytes);
        if (!raw) {
            // The HTTP body has ended as its framing says, but the compressed stream inside it has
            // not, so the content is incomplete.
            if (decoder && decoderFed && !decoder->finished()) {
                throw connection->error(
                    HttpError::Kind::Decoding,
                    QStringLiteral("The compressed body from %1 ends inside its stream")
                        .arg(connection->peer()));
            }
            ended = true;
        } else if (!decoder) {
            co_return raw;
        } else {
            decoder->push(std::move(*raw));
            decoderFed = true;
        }
    }
    co_return std::nullopt;
}

HttpStream::HttpStream(HttpResponseHead head, std::shared_ptr<State> state)
    : head_(std::move(head)), state_(std::move(state)) {}

HttpStream::~HttpStream() { close(); }

HttpStream& HttpStream::operator=(HttpStream&& other) noexcept {
    if (this != &other) {
        // The body being replaced is closed first; otherwise a read in flight would go on holding
        // its state and connection.
        close();
        head_ = std::move(other.head_);
        state_ = std::move(other.state_);
    }
    return *this;
}

// Does nothing on an empty or moved-from stream, or once the connection has been released, so it
// can be called repeatedly.
void HttpStream::close() noexcept {
    if (!state_ || !state_->connection) {
        return;
    }
    if (state_->reading) {
        // A read in flight holds the state; it resumes with the failure and
        // releases the connection itself.
        state_->connection->fail(
            HttpError::Kind::Aborted,
            QStringLiteral("The stream from %1 was closed").arg(state_->connection->peer()));
    } else {
        state_->ended = true;
        state_->release();
    }
}

// Not a coroutine itself, so misuse throws at the call and not when the task is awaited. The flag
// is set before the read starts, which makes an overlapping second call fail at once.
QCoro::Task<std::optional<QByteArray>> HttpStream::next() {
    if (!state_) {
        throw ProgramError(QStringLiteral("HttpStream::next() on an empty stream"));
    }
    if (state_->reading) {
        throw ProgramError(QStringLiteral("HttpStream::next() while another read is in flight"));
    }
    state_->reading = true;
    // A coroutine of its own, holding the state, so that the stream object
    // may move or die while a read is in flight.
    struct Run {
        static QCoro::Task<std::optional<QByteArray>> read(std::shared_ptr<State> state) {
            std::optional<QByteArray> piece;
            try {
                piece = co_await state->pull();
            } catch (...) {
                state->reading = false;
                // A failure is thrown once; later calls to next() report the end of the body.
                state->ended = true;
                state->release();
                throw;
            }
            // Cleared before the piece is handed over, so that the awaiting caller may ask for the
            // next one straight away.
            state->reading = false;
            if (!piece) {
                // The connection is dropped as soon as the end is seen, not only when the stream
                // object is destroyed.
                state->release();
            }
            co_return piece;
        }
    };
    return Run::read(state_);
}

// Collects what next() has not yet given out. Unlike a single next(), this coroutine uses the
// stream object across its waits, so the stream must neither move nor die before it completes.
QCoro::Task<QByteArray> HttpStream::readAll() {
    QByteArray all;
    const bool encoded = head_.headers.contains("Content-Encoding");
    if (const qint64 length = head_.headers.value("Content-Length").toLongLong();
        length > 0 && !encoded) {
        all.reserve(qsizetype(qMin<qint64>(length, 16 * 1024 * 1024)));  // a hint, not a promise
    }
    while (std::optional<QByteArray> piece = co_await next()) {
        if (all.isEmpty()) {
            all = std::move(*piece);
        } else {
            all += *piece;
        }
    }
    co_return all;
}

qint64 HttpStream::peakBufferedBytes() const noexcept {
    if (!state_) {
        return 0;
    }
    // While the body is being read the figure comes from the live connection, afterwards from the
    // value release() saved.
    return qMax(state_->peakBuffered, state_->connection ? state_->connection->peakBuffered() : 0);
}

// ---- HttpClient --------------------------------------------------------------

struct HttpClient::Shared {
    std::chrono::milliseconds timeout = kDefaultTimeout;
    bool closed = false;
    // Connections of requests still running, so that closing the client can
    // abort them. Expired entries are pruned as new ones are added.
    std::vector<std::weak_ptr<HttpConnection>> running;

    void track(const std::shared_ptr<HttpConnection>& connection) {
        std::erase_if(running, [](const auto& weak) { return weak.expired(); });
        running.push_back(connection);
    }
    void untrack(const std::shared_ptr<HttpConnection>& connection) {
        std::erase_if(
            running, [&](const auto& weak) { return weak.expired() || weak.lock() == connection; });
    }
};

HttpClient::HttpClient() : shared_(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
    // Set before the connections are failed, so that a request which gets as far as another hop
    // finds the client closed and does not connect again.
    shared_->closed = true;
    for (const auto& weak : shared_->running) {
        if (const auto connection = weak.lock()) {
            connection->fail(HttpError::Kind::Aborted, cancelled(connection->peer()));
        }
    }
}

// The value is read once when a request starts; requests already under way, with all their
// redirects, keep the old one.
void HttpClient::setTimeout(std::chrono::milliseconds timeout) { shared_->timeout = timeout; }

std::chrono::milliseconds HttpClient::timeout() const { return shared_->timeout; }

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    return sendRequest(shared_, std::move(request));
}

QCoro::Task<HttpStream> HttpClient::open(HttpRequest request) {
    return openStream(shared_, std::move(request), true);
}

QCoro::Task<HttpResponse> HttpClient::sendRequest(std::shared_ptr<Shared> shared,
                                                  HttpRequest request) {
    // The connection stays tracked here, so destroying the client also aborts a request whose body
    // is still being read.
    HttpStream stream = co_await openStream(shared, std::move(request), false);
    HttpResponse response;
    static_cast<HttpResponseHead&>(response) = stream.head();
    response.body = co_await stream.readAll();
    co_return response;
}

// Runs a request up to its response head and returns the stream for the body. Each redirect is a
// further round of the loop with a new connection, and the request is rewritten in place. With
// handOut set, the connection leaves the client's list at the end, and the stream outlives the
// client.
QCoro::Task<HttpStream> HttpClient::openStream(std::shared_ptr<Shared> shared, HttpRequest request,
                                               bool handOut) {
    const std::chrono::milliseconds timeout = request.timeout.value_or(shared->timeout);
    // hop counts the redirects already followed. With a limit of 5, six requests could be sent,
    // and a redirect in the sixth response would throw.
    for (int hop = 0;; ++hop) {
        const Endpoint endpoint = endpointOf(request.url);
        noteRequest(request.method, request.url);
        if (shared->closed) {
            throw HttpError(HttpError::Kind::Aborted, endpoint.host, cancelled(endpoint.peer()));
        }
        std::unique_ptr<QAbstractSocket> socket;
        if (endpoint.tls) {
            if (!QSslSocket::supportsSsl()) {
                throw HttpError(
                    HttpError::Kind::Tls, endpoint.host,
                    QStringLiteral("Cannot reach %1: TLS is not available").arg(endpoint.peer()));
            }
            socket = std::make_unique<QSslSocket>();
        } else {
            socket = std::make_unique<QTcpSocket>();
        }
        // Built before anything is connected, so a request with a bad method or length fails
        // without reaching the network.
        const QByteArray head = requestHead(request, endpoint);
        auto connection = std::make_shared<HttpConnection>(std::move(socket), endpoint.host,
                                                           endpoint.peer(), timeout);
        // Tracked before connecting, so that closing the client also ends a connection attempt.
        shared->track(connection);

        co_await connection->connectToHost(endpoint.host, endpoint.port, endpoint.tls);
        connection->setActivity("sending the request");
        co_await connection->write(head);
        if (!request.body.isEmpty()) {
            co_await connection->write(request.body);
        }
        connection->setActivity("waiting for the response head");
        wire::ResponseHead response = co_await readResponseHead(*connection);
        httpLog().debug(QStringLiteral("%1 %2 → %3")
                            .arg(QString::fromLatin1(request.method), endpoint.peer())
                            .arg(response.status));

        // A redirect with no Location, or with one that is not a valid URL, is returned to the
        // caller like any other response.
        if (request.followRedirects && isRedirect(response.status) &&
            response.headers.contains("Location")) {
            const QUrl location = QUrl::fromEncoded(response.headers.value("Location"));
            if (location.isValid()) {
                if (hop == kMaxRedirects) {
                    throw HttpError(
                        HttpError::Kind::TooManyRedirects, endpoint.host,
                        QStringLiteral("The request to %1 was redirected more than %2 times")
                            .arg(endpoint.peer())
                            .arg(kMaxRedirects));
                }
                request = redirected(request, request.url.resolved(location), response.status);
                continue;  // this connection closes as it goes out of scope
            }
        }

        // The method matters because a HEAD response may state a Content-Length with no body
        // behind it; waiting for those bytes would hang until the timeout.
        const std::optional<wire::BodyFraming> framing = wire::responseFraming(
            response.headers, response.status, methodIs(request.method, "HEAD"));
        if (!framing) {
            throw connection->error(
                HttpError::Kind::Malformed,
                QStringLiteral("%1 sent a response with an invalid Content-Length")
                    .arg(endpoint.peer()));
        }
        connection->setActivity("reading the response body");
        auto state = std::make_shared<HttpStream::State>();
        state->reader = HttpBodyReader(*framing);
        if (framing->kind != wire::BodyFraming::Kind::None) {
            state->decoder =
                ContentDecoder::forEncoding(response.headers.value("Content-Encoding"));
        }
        // From here the state keeps the connection alive after this coroutine's frame is gone.
        state->connection = connection;
        if (handOut) {
            shared->untrack(connection);  // the caller owns the stream from here on
        }
        HttpResponseHead responseHead;
        responseHead.status = response.status;
        responseHead.reason = std::move(response.reason);
        responseHead.headers = std::move(response.headers);
        // The URL is that of the last hop. It is copied before the request is moved on the next
        // line, just as the framing and the decoder were taken from the headers before those were
        // moved.
        responseHead.url = request.url;
        responseHead.request = std::move(request);
        co_return HttpStream(std::move(responseHead), std::move(state));
    }
}

}  // namespace tunora
