/*
 * Composes the messages of the failure classes of stream resolution, and the text that shows a
 * failure together with those nested in it. The static makers build a message from a video id or
 * an HTTP response and return the exception by value, which leaves the throw to the caller. Those
 * that take a response end with the request and response lines from exchangeText(). The class name
 * is not part of message(); toString() puts it in front through the virtual className().
 */
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include "platform/http/http_client.h"

namespace tunora::unspool {

namespace {

// "Request: GET https://…\nResponse: <what>\n", the request as the response keeps it.
QString exchangeText(const HttpResponse& response, const QString& what) {
    // FullyEncoded keeps the query of the address, so a message built here has to pass through
    // withoutQueries() before it is logged, as chargeFailure() does.
    return QStringLiteral("Request: ") + QString::fromLatin1(response.request.method) +
           QLatin1Char(' ') + response.request.url.toString(QUrl::FullyEncoded) +
           QStringLiteral("\nResponse: ") + what + QLatin1Char('\n');
}

// How a response is named in messages: by its type only, since its body may
// be a whole page.
const QString kResponseText = QStringLiteral("HttpResponse");

}  // namespace

YoutubeUnspoolException::YoutubeUnspoolException(QString message, InnerList innerExceptions)
    : Error(std::move(message)), innerExceptions_(std::move(innerExceptions)) {}

// className() is virtual, so a subclass gets its own name here without overriding toString(). A
// failure A with message x and one inner failure B with message y reads "A: x", a blank line, the
// "Additionally" line, then "B: y" between two "---" lines.
QString YoutubeUnspoolException::toString() const {
    QString text = className() + QStringLiteral(": ") + message();
    if (!innerExceptions_.empty()) {
        text += QStringLiteral("\n\nAdditionally these exceptions where thrown in the stack\n");
        // Each inner failure writes its own inner failures in the same way, so the text follows
        // the whole tree, depth first and in list order.
        for (const auto& inner : innerExceptions_) {
            text += QStringLiteral("---\n") + inner->toString() + QStringLiteral("\n---\n");
        }
    }
    return text;
}

// The reason goes in last and unchanged, so an empty one leaves the message ending in "Reason: ".
VideoUnplayableException VideoUnplayableException::unplayable(const VideoId& videoId,
                                                              const QString& reason) {
    return VideoUnplayableException(
        QStringLiteral("Video '") + videoId.toString() +
        QStringLiteral("' is unplayable.\n"
                       "Streams are not available for this video.\n"
                       "In most cases, this error indicates that there are \n"
                       "some restrictions in place that prevent watching this video.\n"
                       "Reason: ") +
        reason);
}

// The result is also a VideoUnplayableException, so retryCost() charges it 5, the whole budget,
// and the first such failure ends the retries.
VideoUnavailableException VideoUnavailableException::unavailable(const VideoId& videoId) {
    return VideoUnavailableException(
        QStringLiteral("Video '") + videoId.toString() +
        QStringLiteral("' is unavailable\n"
                       "In most cases, this error indicates that the video doesn't exist, is "
                       "private, or has been "
                       "taken down.\n"
                       "If you can however open this video in your browser in incognito mode, it "
                       "most likely means "
                       "that YouTube changed something, which broke this library.\n"
                       "Please report this issue on GitHub in that case."));
}

VideoRequiresPurchaseException::VideoRequiresPurchaseException(const VideoId& videoId)
    : VideoUnplayableException(QStringLiteral("Video `") + videoId.toString() +
                               QStringLiteral("` is unplayable because it requires purchase.")) {}

VideoRequiresPurchaseException VideoRequiresPurchaseException::preview(
    const VideoId& videoId, const VideoId& previewVideoId) {
    // The argument is a finished text, so the inherited message constructor runs, not the one that
    // takes a VideoId and writes the shorter message without a preview.
    return VideoRequiresPurchaseException(
        QStringLiteral("Video `") + videoId.toString() +
        QStringLiteral("` is unplayable because it requires purchase.\n"
                       "Streams are not available for this video.\n"
                       "There is a preview video available: `") +
        previewVideoId.toString() + QStringLiteral("`."));
}

// Costs 1 of the budget of 5 in retry(), so the fifth such failure in a row is the one that
// reaches the caller.
TransientFailureException TransientFailureException::httpRequest(const HttpResponse& response) {
    return TransientFailureException(
        QStringLiteral("Failed to perform an HTTP request to YouTube due to a transient failure.\n"
                       "In most cases, this error indicates that the problem is on YouTube's side "
                       "and this is not a "
                       "bug in the library.\n"
                       "To resolve this error, please wait some time and try again.\n"
                       "If this issue persists, please report it on the project's GitHub page.\n") +
        exchangeText(response, kResponseText));
}

// The message names the limit that was set, not the time that was used: a limit of 30 s reads
// "30000 ms".
ResolutionTimedOutException::ResolutionTimedOutException(std::chrono::milliseconds limit)
    : TransientFailureException(
          QStringLiteral("Stream resolution did not finish within its time limit of %1 ms.")
              .arg(limit.count())) {}

// Costs 2 in retry(): the budget goes 5, 3, 1, -1, so the third such failure in a row is rethrown.
RequestLimitExceededException RequestLimitExceededException::httpRequest(
    const HttpResponse& response) {
    return RequestLimitExceededException(
        QStringLiteral(
            "Failed to perform an HTTP request to YouTube because of rate limiting.\n"
            "This error indicates that YouTube thinks there were too many requests made from this "
            "IP and "
            "considers it suspicious.\n"
            "To resolve this error, please wait some time and try again -or- try injecting an "
            "HttpClient "
            "that has cookies for an authenticated user.\n"
            "Unfortunately, there's nothing the library can do to work around this error.\n") +
        exchangeText(response, kResponseText));
}

// Unlike the other two response messages, this one gives the status in place of the type name, so
// a 404 ends in "Response: (404)".
FatalFailureException FatalFailureException::httpRequest(const HttpResponse& response) {
    return FatalFailureException(
        QStringLiteral("Failed to perform an HTTP request to YouTube due to a fatal failure.\n"
                       "In most cases, this error indicates that YouTube most likely changed "
                       "something, which broke "
                       "the library.\n"
                       "If this issue persists, please report it on the project's GitHub page.\n") +
        exchangeText(response,
                     QLatin1Char('(') + QString::number(response.status) + QLatin1Char(')')));
}

HttpClientClosedException::HttpClientClosedException()
    : YoutubeUnspoolException(QStringLiteral("The request could not be completed because the "
                                             "YoutubeUnspool's http-client was closed.")) {}

}  // namespace tunora::unspool
