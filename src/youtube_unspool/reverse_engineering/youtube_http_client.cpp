#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "platform/core/log.h"
#include "platform/json/json.h"
#include "tunora/build_config.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"
#include "youtube_unspool/extensions/log_text.h"

namespace tunora::unspool {

namespace {

const Logger& logger() {
    static const Logger log("YoutubeUnspool.HttpClient");
    return log;
}

QString headersText(const HttpHeaders& headers) {
    QStringList fields;
    for (const auto& [name, value] : headers) {
        fields << QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value);
    }
    return QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

UnspoolConfig UnspoolConfig::fromBuild() {
    UnspoolConfig config;
    config.videoOrigin = QUrl(QString::fromUtf8(build::kVideoOrigin));
    config.rateLimitDomain = QString::fromUtf8(build::kVideoRateLimitDomain);
    return config;
}

const HttpHeaders& YoutubeHttpClient::defaultHeaders() {
    static const HttpHeaders headers{
        {"user-agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
         "Chrome/96.0.4664.18 Safari/537.36"},
        {"cookie", "QNHWBHC=ZVX+mv"},
        {"accept",
         "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/"
         "*;q=0.8,"
         "application/signed-exchange;v=b3;q=0.9"},
        {"accept-language", "en-US,en;q=0.5"},
    };
    return headers;
}

YoutubeHttpClient::YoutubeHttpClient(UnspoolConfig config)
    : config_(std::move(config)), innerClient_(std::make_unique<HttpClient>()) {
    innerClient_->setTimeout(config_.requestTimeout);
}

Deadline YoutubeHttpClient::startDeadline() const {
    return Deadline(config_.clock, config_.resolutionTimeout);
}

YoutubeHttpClient::~YoutubeHttpClient() = default;

QUrl playerEndpoint(const QUrl& videoOrigin) {
    return videoOrigin.resolved(QUrl(QStringLiteral("/youtubei/v1/player?prettyPrint=false")));
}

void YoutubeHttpClient::throwIfClosed() const {
    if (closed_) {
        throw HttpClientClosedException();
    }
}

Task<HttpResponse> YoutubeHttpClient::send(HttpRequest request, Deadline deadline) {
    throwIfClosed();
    deadline.check();
    for (const auto& [name, value] : defaultHeaders()) {
        if (!request.headers.contains(name)) {
            request.headers.add(name, value);
        }
    }
    const QString requestText = QString::fromLatin1(request.method) + QLatin1Char(' ') +
                                request.url.toString(QUrl::FullyEncoded);
    logger().debug(QStringLiteral("Sending request: ") + withoutQueries(requestText));
    logger().debug(QStringLiteral("Request headers: ") + headersText(request.headers));
    logger().debug(QStringLiteral("Request body: ") + QString::fromUtf8(request.body));

    request.timeout = deadline.cut(request.timeout.value_or(config_.requestTimeout));
    HttpResponse response;
    try {
        HttpStream stream = co_await innerClient_->open(request);
        static_cast<HttpResponseHead&>(response) = stream.head();
        // Piece by piece: the stall time-out alone would let a peer that
        // keeps sending a byte now and then hold the request for ever.
        while (std::optional<QByteArray> piece = co_await stream.next()) {
            response.body += *piece;
            throwIfClosed();
            deadline.check();
        }
    } catch (const HttpError&) {
        // close() aborted the transfer.
        throwIfClosed();
        throw;
    }
    response.request = std::move(request);
    co_return response;
}

Task<HttpResponse> YoutubeHttpClient::sendChecked(HttpRequest request, Deadline deadline) {
    HttpResponse response = co_await send(std::move(request), std::move(deadline));
    throwIfClosed();
    co_return response;
}

Task<HttpResponse> YoutubeHttpClient::get(QUrl url, HttpHeaders headers, bool validate,
                                          Deadline deadline) {
    HttpResponse response = co_await sendChecked(
        HttpRequest::get(std::move(url), std::move(headers)), std::move(deadline));
    if (validate) {
        validateResponse(response, response.status);
    }
    co_return response;
}

Task<HttpResponse> YoutubeHttpClient::post(QUrl url, HttpHeaders headers, QByteArray body,
                                           Deadline deadline) {
    return sendChecked(HttpRequest::post(std::move(url), std::move(body), std::move(headers)),
                       std::move(deadline));
}

Task<HttpResponse> YoutubeHttpClient::head(QUrl url, Deadline deadline) {
    return send(HttpRequest::head(std::move(url)), std::move(deadline));
}

Task<QString> YoutubeHttpClient::getString(QString url, HttpHeaders headers, Deadline deadline) {
    const HttpResponse response =
        co_await get(QUrl(url), std::move(headers), false, std::move(deadline));
    validateResponse(response, response.status);
    co_return response.text();
}

Task<QString> YoutubeHttpClient::postString(Value body, HttpHeaders headers, Deadline deadline) {
    const HttpResponse response =
        co_await post(playerEndpoint(config_.videoOrigin), std::move(headers), writeJson(body),
                      std::move(deadline));
    validateResponse(response, response.status);
    co_return response.text();
}

Task<std::optional<std::int64_t>> YoutubeHttpClient::getContentLength(QUrl url, Deadline deadline) {
    const HttpResponse response = co_await head(std::move(url), std::move(deadline));
    throwIfClosed();
    // The length of an error page is not the length of the stream.
    if (!response.isSuccess()) {
        co_return std::nullopt;
    }
    bool ok = false;
    const qint64 length = response.headers.value("content-length").toLongLong(&ok, 10);
    co_return ok ? std::optional<std::int64_t>(length) : std::nullopt;
}

void YoutubeHttpClient::close() {
    closed_ = true;
    innerClient_.reset();
}

bool YoutubeHttpClient::isRateLimitPage(const QUrl& url) const {
    return url.host().endsWith(QLatin1Char('.') + config_.rateLimitDomain) &&
           url.path().startsWith(QLatin1String("/sorry/"));
}

void YoutubeHttpClient::validateResponse(const HttpResponse& response, int statusCode) const {
    // The service sends a client it suspects to the rate-limit page by a
    // redirect, so the address the answer came from counts as well as the
    // one the request was sent to.
    if (isRateLimitPage(response.request.url) || isRateLimitPage(response.url)) {
        throw RequestLimitExceededException::httpRequest(response);
    }
    if (statusCode >= 500) {
        throw TransientFailureException::httpRequest(response);
    }
    if (statusCode == 429) {
        throw RequestLimitExceededException::httpRequest(response);
    }
    if (statusCode >= 400) {
        throw FatalFailureException::httpRequest(response);
    }
}

}  // namespace tunora::unspool
