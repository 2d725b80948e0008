#pragma once

// YoutubeHttpClient: every request of stream resolution goes through it. It
// adds browser-like default headers, refuses work once closed, and turns
// answers that signal rate limiting, server trouble or a rejected request
// into the typed failures of exceptions/youtube_unspool_exception.h.
//
// Time: every request is sent with UnspoolConfig::requestTimeout as its
// transfer time-out (the request fails with HttpError(TimedOut) when no byte
// moves for that long). A request made under a Deadline gets that time-out
// cut to the time left, is not sent once the deadline has passed, and stops
// reading its body when the deadline passes, so a peer that trickles bytes
// cannot hold it either.
//
// Error contract: HttpClientClosedException once closed (before sending, and
// for answers that arrive after close()); the platform's HttpError for
// transfer failures; ResolutionTimedOutException past a deadline; where an
// answer is validated, RequestLimitExceeded-, Transient- and
// FatalFailureException by its status or address.

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/value/value.h"
#include "youtube_unspool/retry/deadline.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tunora::unspool {

// The transfer time-out of one request of stream resolution.
inline constexpr std::chrono::milliseconds kRequestTimeout{15000};
// The time one StreamClient::getManifest call may take in all: every
// context, attempt, request and pause.
inline constexpr std::chrono::milliseconds kResolutionTimeout{60000};

// Where the video service lives, how long stream resolution may wait, and how
// retry() waits. Built from the build configuration in the program; tests
// point it at a loopback fake, pass a pause that does not wait and may set
// short times or a clock of their own.
struct UnspoolConfig {
    using Pause = std::function<Task<>(std::chrono::milliseconds)>;

    // Scheme and host (and port) of the watch page and the player endpoint.
    QUrl videoOrigin;
    // A request to (or redirected to) a host ending in "." + this domain
    // with a path starting "/sorry/" reached the rate-limit page.
    QString rateLimitDomain;
    Pause pause = &delay;
    // No byte moving for this long fails a request.
    std::chrono::milliseconds requestTimeout = kRequestTimeout;
    // The overall deadline of one resolution, on `clock`.
    std::chrono::milliseconds resolutionTimeout = kResolutionTimeout;
    Deadline::Clock clock = &std::chrono::steady_clock::now;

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

    // A deadline of config().resolutionTimeout from now.
    Deadline startDeadline() const;

    // Adds the default headers and sends. The response's `request` is the
    // request as given here (with the default headers), not a redirect's;
    // its `url` is where the redirects ended.
    Task<HttpResponse> send(HttpRequest request, Deadline deadline = {});
    // GET; validated only when `validate` is set.
    Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, bool validate = false,
                           Deadline deadline = {});
    // POST, never validated.
    Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body, Deadline deadline = {});
    // HEAD, never validated; the answer is returned whatever its status.
    Task<HttpResponse> head(QUrl url, Deadline deadline = {});
    // The validated body text of a GET.
    Task<QString> getString(QString url, HttpHeaders headers = {}, Deadline deadline = {});
    // The validated body text of a POST of `body` as JSON to the player endpoint.
    Task<QString> postString(Value body, HttpHeaders headers, Deadline deadline = {});
    // The "Content-Length" of a successful (2xx) HEAD answer; nullopt for any
    // other answer or a length that is not a decimal integer.
    Task<std::optional<std::int64_t>> getContentLength(QUrl url, Deadline deadline = {});

    // Refuses all further work; requests in flight end with
    // HttpClientClosedException (one reading its body, at its next piece or
    // its time-out). Never reopens.
    void close();

    // Throws the typed failure an answer stands for: the rate-limit page
    // (whatever the status; the request's own address or the one a redirect
    // ended on), then 5xx, 429 and other 4xx. Below 400 passes.
    void validateResponse(const HttpResponse& response, int statusCode) const;

  private:
    bool isRateLimitPage(const QUrl& url) const;
    Task<HttpResponse> sendChecked(HttpRequest request, Deadline deadline);
    void throwIfClosed() const;

    UnspoolConfig config_;
    std::unique_ptr<HttpClient> innerClient_;
    bool closed_ = false;
};

}  // namespace tunora::unspool
