/*
 * Checks how the HTTP client turns answers into plain responses or typed failures, and which
 * headers it adds, against a fake server that records each request. getString validates its
 * answer, while get does so only when asked and head not at all, so the same error status can be a
 * failure or an ordinary response. Time limits, deadlines and closing are tested both while a
 * request is running and, for the last two, before one is sent, where the recorded requests prove
 * that nothing went out. Failures are compared by class name through failureOf, or caught directly
 * where the message or kind matters.
 */
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "platform/http/http_error.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

using namespace std::chrono_literals;
using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;

// The class name of the failure a task ends with, or "none".
template <typename T>
QString failureOf(Task<T> task) {
    // Runs the task to its end on the event loop. Failures outside YoutubeUnspoolException are not
    // caught, so they leave the function and fail the test instead of being mistaken for a named
    // result.
    try {
        tunora::test::run(std::move(task));
        return QStringLiteral("none");
    } catch (const YoutubeUnspoolException& e) {
        return e.className();
    }
}

FakeRoute answer(int status, QByteArray body = "page") {
    FakeRoute route;
    route.status = status;
    route.body = std::move(body);
    return route;
}

TEST(YoutubeHttpClient, ValidationClassifiesByStatus) {
    // The values sit at the edges of the ranges: 399 still passes, and 400 to 499 is fatal. 429
    // lies inside that range but has a class of its own, so it must not be swallowed by the
    // general rule.
    const std::pair<int, const char*> cases[] = {
        {200, "none"},
        {204, "none"},
        {399, "none"},
        {400, "FatalFailureException"},
        {404, "FatalFailureException"},
        {499, "FatalFailureException"},
        {429, "RequestLimitExceededException"},
        {500, "TransientFailureException"},
        {503, "TransientFailureException"},
    };
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    for (const auto& [status, failure] : cases) {
        // A path for each status keeps the routes of the loop apart.
        const QString path = QStringLiteral("/status/%1").arg(status);
        server.on("GET", path, answer(status));
        EXPECT_EQ(failureOf(client.getString(server.url(path).toString())), QLatin1String(failure))
            << status;
        // Without validation an error answer is an ordinary response.
        EXPECT_EQ(tunora::test::run(client.get(server.url(path))).status, status);
    }
}

TEST(YoutubeHttpClient, FailureMessagesNameTheRequest) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    server.on("GET", QStringLiteral("/gone"), answer(404));
    server.on("GET", QStringLiteral("/busy"), answer(503));
    // The query is part of the address, and the message must repeat it in full.
    const QString gone = server.url(QStringLiteral("/gone?x=1")).toString();
    try {
        tunora::test::run(client.getString(gone));
        FAIL();
    } catch (const FatalFailureException& e) {
        // Only the beginning and the end are fixed; the text between them is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "Failed to perform an HTTP request to YouTube due to a fatal failure.\n")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nRequest: GET ") + gone +
                                         QStringLiteral("\nResponse: (404)\n")))
            << e.message().toStdString();
    }
    const QString busy = server.url(QStringLiteral("/busy")).toString();
    try {
        tunora::test::run(client.getString(busy));
        FAIL();
    } catch (const TransientFailureException& e) {
        // A transient failure names the response as "HttpResponse" without its status, unlike the
        // "(404)" of the fatal one. Code that reads these messages cannot expect the status in
        // both.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nRequest: GET ") + busy +
                                         QStringLiteral("\nResponse: HttpResponse\n")));
        EXPECT_EQ(e.toString(), QStringLiteral("TransientFailureException: ") + e.message());
    }
}

TEST(YoutubeHttpClient, TheRateLimitPageFailsWhateverItsStatus) {
    FakeHttpServer server;
    UnspoolConfig config = test::fakeConfig(server);
    config.rateLimitDomain = QStringLiteral("0.0.1");  // 127.0.0.1 ends in ".0.0.1"
    YoutubeHttpClient client(config);
    // Both routes answer 200, so the status gives no hint and only the address can cause the
    // failure.
    server.on("GET", QStringLiteral("/sorry/index"), answer(200));
    server.on("GET", QStringLiteral("/sorryish"), answer(200));
    EXPECT_EQ(failureOf(client.getString(
                  server.url(QStringLiteral("/sorry/index?continue=x")).toString())),
              QStringLiteral("RequestLimitExceededException"));
    // "/sorryish" is on the same host and begins with the same letters, but it is not the rate
    // limit page. Matching on "/sorry" alone would wrongly reject it.
    EXPECT_EQ(failureOf(client.getString(server.url(QStringLiteral("/sorryish")).toString())),
              QStringLiteral("none"));
    // The service reaches the page by a redirect.
    server.redirect("GET", QStringLiteral("/watch"),
                    server.url(QStringLiteral("/sorry/index?continue=x")).toString());
    // The address asked for is harmless here, so the check has to look at the address reached
    // after the redirect.
    EXPECT_EQ(failureOf(client.getString(server.url(QStringLiteral("/watch")).toString())),
              QStringLiteral("RequestLimitExceededException"));
    // The last argument turns validation on for get, which then fails in the same way as
    // getString.
    EXPECT_EQ(failureOf(client.get(server.url(QStringLiteral("/watch")), {}, true)),
              QStringLiteral("RequestLimitExceededException"));
}

TEST(YoutubeHttpClient, RequestsHaveTheConfiguredTimeOut) {
    // Ties the built-in configuration to the constant, since the rest of the test uses a much
    // shorter limit.
    EXPECT_EQ(UnspoolConfig::fromBuild().requestTimeout, kRequestTimeout);
    FakeHttpServer server;
    UnspoolConfig config = test::fakeConfig(server);
    config.requestTimeout = 100ms;
    YoutubeHttpClient client(config);
    FakeRoute silent = answer(200);
    // 60 s against a limit of 100 ms: the answer does not even begin in time.
    silent.delay = 60s;
    server.on("GET", QStringLiteral("/silent"), silent);
    FakeRoute stalled = answer(200, QByteArray(100, 'x'));
    // Here the answer begins, but only 10 of its 100 bytes arrive. The time-out must cover a body
    // that stops as well as a missing answer.
    stalled.stallAfter = 10;
    server.on("GET", QStringLiteral("/stalled"), stalled);
    for (const char* path : {"/silent", "/stalled"}) {
        try {
            tunora::test::run(client.getString(server.url(QLatin1String(path)).toString()));
            ADD_FAILURE() << path;
        } catch (const HttpError& e) {
            // The time-out arrives as the HTTP layer's own HttpError, which is why failureOf is
            // not used here.
            EXPECT_EQ(e.kind(), HttpError::Kind::TimedOut) << path;
        }
    }
}

// Sends a byte about every 20 ms and has no end of its own. Since data keeps arriving, a limit on
// silence would not stop it; only a limit on the total time can.
Task<> trickle(HttpResponder& responder) {
    co_await responder.start(200);
    for (;;) {
        co_await responder.write("x");
        co_await responder.delay(20ms);
    }
}

TEST(YoutubeHttpClient, ADeadlineEndsABodyThatKeepsComing) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    FakeRoute slow;
    // The lambda only starts the coroutine. trickle holds the responder by reference across its
    // suspensions, so the responder has to outlive the returned task.
    slow.handler = [](const HttpServerRequest&, HttpResponder& responder) {
        return trickle(responder);
    };
    server.on("GET", QStringLiteral("/slow"), slow);
    // 300 ms leaves room for about fifteen of the 20 ms writes, so the deadline passes in the
    // middle of the body and not before the answer starts.
    const Deadline deadline(&std::chrono::steady_clock::now, 300ms);
    EXPECT_THROW(tunora::test::run(client.getString(server.url(QStringLiteral("/slow")).toString(),
                                                    {}, deadline)),
                 ResolutionTimedOutException);
    // Once it has passed, nothing more is sent.
    server.clearRequests();
    // The same deadline is used again and has already passed, so head must fail before it opens a
    // request.
    EXPECT_THROW(tunora::test::run(client.head(server.url(QStringLiteral("/slow")), deadline)),
                 ResolutionTimedOutException);
    EXPECT_TRUE(server.requests().empty());
}

TEST(YoutubeHttpClient, AddsTheDefaultHeadersACallerLacks) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    server.on("GET", QStringLiteral("/"), answer(200));

    tunora::test::run(client.get(server.url(QStringLiteral("/"))));
    // The names differ in case from the defaults looked up below. They must still count as
    // present, since header names ignore case.
    tunora::test::run(client.get(server.url(QStringLiteral("/")),
                                 HttpHeaders{{"Cookie", "a=b"}, {"USER-AGENT", "Mine/1.0"}}));
    ASSERT_EQ(server.requests().size(), 2u);

    const HttpHeaders& plain = server.requests()[0].headers;
    EXPECT_EQ(plain.value("user-agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/96.0.4664.18 Safari/537.36");
    EXPECT_EQ(plain.value("cookie"), "QNHWBHC=ZVX+mv");
    EXPECT_EQ(plain.value("accept"),
              "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/"
              "apng,*/*;q=0.8,"
              "application/signed-exchange;v=b3;q=0.9");
    EXPECT_EQ(plain.value("accept-language"), "en-US,en;q=0.5");

    const HttpHeaders& own = server.requests()[1].headers;
    // values returns every field of the name, so a default sent beside the caller's own would make
    // the list longer and fail.
    EXPECT_EQ(own.values("cookie"), QList<QByteArray>{"a=b"});
    EXPECT_EQ(own.values("user-agent"), QList<QByteArray>{"Mine/1.0"});
    // A default is filled in for each missing header by itself; bringing some headers does not
    // switch off the others.
    EXPECT_EQ(own.value("accept-language"), "en-US,en;q=0.5");
}

TEST(YoutubeHttpClient, ContentLengthComesOnlyFromASuccessfulHead) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // Registered for GET, but it answers HEAD as well, as the recorded method shows further down.
    server.on("GET", QStringLiteral("/stream"), answer(200, QByteArray(1234, 'x')));
    // This answer has a length too, but it is that of the error body. Returning 99 would pass it
    // off as the size of the stream.
    server.on("GET", QStringLiteral("/missing"), answer(404, QByteArray(99, 'x')));
    FakeRoute chunked = answer(200, QByteArray(10, 'x'));
    // A chunked answer has no Content-Length, so the result is empty and not 0.
    chunked.chunked = true;
    server.on("GET", QStringLiteral("/chunked"), chunked);

    EXPECT_EQ(tunora::test::run(client.getContentLength(server.url(QStringLiteral("/stream")))),
              1234);
    EXPECT_EQ(tunora::test::run(client.getContentLength(server.url(QStringLiteral("/missing")))),
              std::nullopt);
    EXPECT_EQ(tunora::test::run(client.getContentLength(server.url(QStringLiteral("/chunked")))),
              std::nullopt);
    EXPECT_EQ(server.requests()[0].method, "HEAD");
    // HEAD is never validated: the error answer comes back as it is.
    EXPECT_EQ(tunora::test::run(client.head(server.url(QStringLiteral("/missing")))).status, 404);
}

TEST(YoutubeHttpClient, AClosedClientRefusesWorkAndAnswersInFlight) {
    FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    FakeRoute slow = answer(200);
    // Long enough for the client to be closed after the request has arrived and before its answer
    // is sent.
    slow.delay = 200ms;
    server.on("GET", QStringLiteral("/slow"), slow);

    auto inFlight = client.getString(server.url(QStringLiteral("/slow")).toString());
    // Waits for the server to see the request without awaiting the task, so that close really
    // meets a request under way.
    tunora::test::runUntil([&] { return !server.requests().empty(); });
    client.close();
    // The task is handed over by move; its pending answer must end as a closed client, not as a
    // page or a network error.
    EXPECT_EQ(failureOf(std::move(inFlight)), QStringLiteral("HttpClientClosedException"));
    EXPECT_EQ(failureOf(client.head(server.url(QStringLiteral("/slow")))),
              QStringLiteral("HttpClientClosedException"));
    try {
        tunora::test::run(client.get(server.url(QStringLiteral("/slow"))));
        FAIL();
    } catch (const HttpClientClosedException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The request could not be completed because the "
                                              "YoutubeUnspool's http-client was closed."));
    }
    // Only the first request was ever sent: the later head and get were refused before reaching
    // the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tunora::unspool
