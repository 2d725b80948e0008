#pragma once

// YoutubeHttpClient: every request of stream resolution goes through it. It
// adds browser-like default headers, refuses work once closed, and turns
// answers that signal rate limiting, server trouble or a rejected request
// into the typed failures of exceptions/youtube_unspool_exception.h.
//
// Error contract: HttpClientClosedException once closed (before sending, and
// for answers that arrive after close()); the platform's HttpError for
// transfer failures; where an answer is validated, RequestLimitExceeded-,
// Transient- and FatalFailureException by its status or address.

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/value/value.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tunora::unspool {

// Where the video service lives and how retry() waits. Built from the build
// configuration in the program; tests point it at a loopback fake and pass a
// pause that does not wait.
struct UnspoolConfig {
    using Pause = std::function<Task<>(std::chrono::milliseconds)>;

    // Scheme and host (and port) of the watch page and the player endpoint.
    QUrl videoOrigin;
    // A request to a host ending in "." + this domain with a path starting
    // "/sorry/" reached the rate-limit page.
    QString rateLimitDomain;
    Pause pause = &delay;

    static UnspoolConfig fromBuild();
};

// The player endpoint on a video origin: "/youtubei/v1/player?prettyPrint=false".
QUrl playerEndpoint(const QUrl& videoOrigin);

class YoutubeHttpClient {
  public:
    // Added by send() to every request without a field of the same name
    // (compared ignoring case), in this order.
    static const HttpHeaders& defaultHeaders();

    explicit YoutubeHttpClient(UnspoolConfig config);
    ~YoutubeHttpClient();
    YoutubeHttpClient(const YoutubeHttpClient&) = delete;
    YoutubeHttpClient& operator=(const YoutubeHttpClient&) = delete;

    const UnspoolConfig& config() const noexcept { return config_; }
    bool closed() const noexcept { return closed_; }

    // Adds the default headers and sends. The response's `request` is the
    // request as given here (with the default headers), not a redirect's.
    Task<HttpResponse> send(HttpRequest request);
    // GET; validated only when `validate` is set.
    Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, bool validate = false);
    // POST, never validated.
    Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body);
    // HEAD, never validated; the answer is returned whatever its status.
    Task<HttpResponse> head(QUrl url);
    // The validated body text of a GET.
    Task<QString> getString(QString url, HttpHeaders headers = {});
    // The validated body text of a POST of `body` as JSON to the player endpoint.
    Task<QString> postString(Value body, HttpHeaders headers);
    // The "Content-Length" of a successful (2xx) HEAD answer; nullopt for any
    // other answer or a length that is not a decimal integer.
    Task<std::optional<std::int64_t>> getContentLength(QUrl url);

    // Refuses all further work; requests in flight end with
    // HttpClientClosedException. Never reopens.
    void close();

    // Throws the typed failure an answer stands for: the rate-limit page
    // (whatever the status), then 5xx, 429 and other 4xx. Below 400 passes.
    void validateResponse(const HttpResponse& response, int statusCode) const;

  private:
    Task<HttpResponse> sendChecked(HttpRequest request);
    void throwIfClosed() const;

    UnspoolConfig config_;
    std::unique_ptr<HttpClient> innerClient_;
    bool closed_ = false;
};

}  // namespace tunora::unspool
