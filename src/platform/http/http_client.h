#pragma once

// HttpClient: HTTP/1.1 over QTcpSocket / QSslSocket, sending exactly the
// header fields its caller gives.
//
// What goes on the wire: the request line, then `Host` when the caller gave
// none, then the caller's fields in the caller's order and case, then
// `Content-Length` when there is a body (or the method is POST, PUT or PATCH)
// and the caller gave none. Nothing else: no Accept-Encoding, User-Agent,
// Accept-Language, Connection or cookies. One connection per request, closed
// once the response has been read.
//
// Error contract: transfer failures throw HttpError (see its kinds); a
// response of any status, 4xx and 5xx included, is a result, not an error.
// A method that is not a token or a Content-Length that disagrees with the
// body throws ProgramError before anything is sent; a header field with a
// control character cannot be made at all (see HttpHeaders).

#include "platform/http/http_error.h"
#include "platform/http/http_headers.h"
#include "platform/http/media_type.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace tunora {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The transfer time-out for this request; the client's when unset.
    std::optional<std::chrono::milliseconds> timeout;
    // 301/302/303/307/308 are followed up to 10 hops. 303 (and 301/302 after a
    // POST) continue as GET without a body, as browsers do. Moving to another
    // origin drops the caller's Host, Authorization and Cookie fields, which
    // named, authorised or identified the user to the first one.
    bool followRedirects = true;

    static HttpRequest get(QUrl url, HttpHeaders headers = {});
    static HttpRequest head(QUrl url, HttpHeaders headers = {});
    static HttpRequest post(QUrl url, QByteArray body, HttpHeaders headers = {});
};

struct HttpResponseHead {
    int status = 0;
    QByteArray reason;
    // As received, Content-Encoding included even when the body was decoded.
    HttpHeaders headers;
    // The URL and request that produced this response, after redirects.
    QUrl url;
    HttpRequest request;

    bool isSuccess() const noexcept { return status >= 200 && status < 300; }
    std::optional<MediaType> mediaType() const {
        return MediaType::parse(headers.value("Content-Type"));
    }
};

struct HttpResponse : HttpResponseHead {
    // Decoded from gzip or deflate when the response was so encoded.
    QByteArray body;

    // The body as text by the charset of Content-Type (see decodeHttpText()).
    QString text() const { return decodeHttpText(body, headers.value("Content-Type")); }
};

// A response whose body is read piece by piece. The socket is read only as
// fast as next() is called, and what is held is bounded (a few hundred KiB),
// so a body of any size passes through in constant memory. Destroying the
// stream before the end closes the connection. Move-only.
class HttpStream {
  public:
    HttpStream() = default;
    ~HttpStream();
    HttpStream(HttpStream&&) noexcept = default;
    HttpStream& operator=(HttpStream&& other) noexcept;

    const HttpResponseHead& head() const noexcept { return head_; }

    // The next piece of the (decoded) body; nullopt at its clean end. A body
    // cut short (before Content-Length, before the last chunk, inside the
    // compressed stream) throws HttpError, never reads as an end. One call at
    // a time; ProgramError otherwise.
    QCoro::Task<std::optional<QByteArray>> next();
    // The rest of the body in one buffer.
    QCoro::Task<QByteArray> readAll();

    // The most received bytes held at once (socket buffer and ours), for tests.
    qint64 peakBufferedBytes() const noexcept;

  private:
    friend class HttpClient;
    struct State;
    HttpStream(HttpResponseHead head, std::shared_ptr<State> state);
    void close() noexcept;

    HttpResponseHead head_;
    std::shared_ptr<State> state_;
};

class HttpClient {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    static constexpr int kMaxRedirects = 10;

    HttpClient();
    // Requests still running fail with HttpError(Aborted) on the next turn of
    // the event loop; streams already handed out by open() are not affected.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The transfer time-out: a request fails with HttpError(TimedOut) when no
    // byte moves for this long while connecting, waiting for the head or
    // reading the body.
    void setTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds timeout() const;

    // The whole response, body buffered.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // The response head, with the body to be read from the stream.
    QCoro::Task<HttpStream> open(HttpRequest request);

  private:
    struct Shared;
    static QCoro::Task<HttpStream> openStream(std::shared_ptr<Shared> shared, HttpRequest request,
                                              bool handOut);
    static QCoro::Task<HttpResponse> sendRequest(std::shared_ptr<Shared> shared,
                                                 HttpRequest request);

    std::shared_ptr<Shared> shared_;
};

}  // namespace tunora
