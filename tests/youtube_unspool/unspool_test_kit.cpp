/*
 * Builds the client configuration, watch pages and HTML answers that tests serve from a fake
 * server. The configuration sends requests to that server and replaces waiting with a coroutine
 * that notes the duration and ends at once.
 */
#include "unspool_test_kit.h"

namespace tunora::unspool::test {

namespace {

// With a null list the duration is dropped. Only the pointer is held, here and in the
// configuration's lambda, so the list must outlive the client that pauses.
Task<> recordPause(Pauses* pauses, std::chrono::milliseconds duration) {
    if (pauses) {
        pauses->push_back(duration);
    }
    co_return;
}

}  // namespace

const QString kConfig = QStringLiteral(
    R"({"INNERTUBE_CONTEXT":{"client":{"visitorData":"CgtWaXNpdG9y"}},"STS":20000})");

QString watchPageHtml(const QString& ytCfg, bool player, bool ogUrl) {
    return QStringLiteral("<!DOCTYPE html><html><head>") +
           (ogUrl
                ? QStringLiteral(
                      R"(<meta property="og:url" content="https://video.example/watch?v=dQw4w9WgXcQ">)")
                : QString()) +
           // Script text must reach the configuration search as written.
           QStringLiteral("<script>if (a < b && c > d) {}</script>\n<script>ytcfg.set(") + ytCfg +
           QStringLiteral(");var setMessage = 1;</script></head><body><div id=\"content\">") +
           (player ? QStringLiteral("<div id=\"player\"></div>") : QString()) +
           QStringLiteral("</div></body></html>");
}

tunora::test::FakeRoute page(const QString& html, std::initializer_list<QByteArray> setCookies) {
    tunora::test::FakeRoute route;
    route.headers.add("Content-Type", "text/html; charset=utf-8");
    // Each cookie gets a header of its own, since several Set-Cookie values cannot be joined into
    // one.
    for (const QByteArray& cookie : setCookies) {
        route.headers.add("Set-Cookie", cookie);
    }
    route.body = html.toUtf8();
    return route;
}

UnspoolConfig fakeConfig(const tunora::test::FakeHttpServer& server, Pauses* pauses) {
    UnspoolConfig config;
    config.videoOrigin = server.baseUrl();
    config.rateLimitDomain = QStringLiteral("rate-limit.invalid");
    config.pause = [pauses](std::chrono::milliseconds duration) {
        return recordPause(pauses, duration);
    };
    return config;
}

}  // namespace tunora::unspool::test
