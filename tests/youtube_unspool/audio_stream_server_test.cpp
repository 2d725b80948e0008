#include "youtube_unspool/yt_audio_stream/audio_stream_server.h"

#include "platform/http/http_client.h"

#include "audio_service_kit.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tunora::unspool {
namespace {

using test::FakeAudioStream;
using test::FakeVideoService;
using tunora::test::FakeHttpServer;

TEST(ParseRange, FollowsTheRangeRule) {
    using R = std::optional<std::pair<qint64, qint64>>;
    const struct {
        const char* header;
        R range;
    } cases[] = {
        {"bytes=0-99", R({0, 99})},
        {"bytes=900-", R({900, 999})},
        {"bytes=-100", R({900, 999})},
        {"bytes=-2000", R({0, 999})},
        {"bytes=x-5", R({0, 5})},
        {"bytes=-0", R()},
        {"bytes=5-3", R()},
        {"bytes=0-1000", R()},
        {"bytes=1000-", R()},
        {"items=0-99", R()},
        {"bytes=0-99,200-299", R()},
        {"bytes=0-x", R()},
        {"", R()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseRange(QString::fromLatin1(c.header), 1000), c.range) << c.header;
    }
}

// The server over the fake video service, with a clock the test moves.
struct Served {
    FakeVideoService service;
    FakeAudioStream stream{251, 150000, 1000, QStringLiteral("/a251")};
    QDateTime now = QDateTime::currentDateTime();
    AudioStreamServer server{service.config(), [this] { return now; }};
    QString base;

    Served() {
        service.streams({stream});
        service.serveGenerated(stream);
        base = server.start();
    }

    HttpResponse get(const QString& query, const QByteArray& range = {},
                     const QString& path = QStringLiteral("/audio")) {
        HttpClient client;
        HttpHeaders headers;
        if (!range.isEmpty()) {
            headers.add("range", range);
        }
        QUrl url(base);
        url.setPath(path);
        url.setQuery(query);
        return tunora::test::run(client.send(HttpRequest::get(url, headers)));
    }
};

struct ServedRange {
    const char* range;
    int status;
    QByteArray contentRange;
    qint64 first, last;
};

TEST(AudioStreamServer, AnswersTheRangeTable) {
    Served s;
    const ServedRange cases[] = {
        {"bytes=0-99", 206, "bytes 0-99/1000", 0, 99},
        {"bytes=900-", 206, "bytes 900-999/1000", 900, 999},
        {"bytes=-100", 206, "bytes 900-999/1000", 900, 999},
        {"bytes=5-3", 200, {}, 0, 999},
        {"bytes=0-1000", 200, {}, 0, 999},
        {"bytes=1000-", 200, {}, 0, 999},
        {"items=0-99", 200, {}, 0, 999},
        {"bytes=0-99,200-299", 200, {}, 0, 999},
        {"", 200, {}, 0, 999},
    };
    for (const auto& c : cases) {
        const HttpResponse response =
            s.get(QStringLiteral("id=%1&quality=high").arg(test::kAudioVideoId), c.range);
        EXPECT_EQ(response.status, c.status) << c.range;
        EXPECT_EQ(response.headers.value("content-range"), c.contentRange) << c.range;
        EXPECT_EQ(response.headers.value("accept-ranges"), "bytes");
        EXPECT_EQ(response.headers.value("content-type"), "audio/webm");
        EXPECT_EQ(response.body, FakeHttpServer::pattern(c.first, c.last - c.first + 1)) << c.range;
    }
    EXPECT_EQ(s.service.playerRequests(), 1u);
}

TEST(AudioStreamServer, CachesByIdAndQualityForAnHour) {
    Served s;
    tunora::test::LogCapture log("yt_audio_stream");
    const QString high = QStringLiteral("id=%1").arg(test::kAudioVideoId);
    EXPECT_EQ(s.get(high, "bytes=0-99").status, 206);
    EXPECT_EQ(s.get(high, "bytes=0-99").status, 206);
    EXPECT_EQ(s.service.playerRequests(), 1u);
    EXPECT_TRUE(log.messages().contains(QStringLiteral("Using cached manifest for ") +
                                        test::kAudioVideoId));
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("Processing request for video ID: %1 (Quality: high)")
            .arg(test::kAudioVideoId)));
    EXPECT_TRUE(log.messages().contains(
        QStringLiteral("[%1] Served partial stream: bytes 0-99").arg(test::kAudioVideoId)));

    // Another quality is another choice.
    s.get(high + QStringLiteral("&quality=low"));
    EXPECT_EQ(s.service.playerRequests(), 2u);
    EXPECT_EQ(s.server.cacheSize(), 2);

    s.now = s.now.addSecs(3600);
    s.get(high);
    EXPECT_EQ(s.service.playerRequests(), 3u);
}

TEST(AudioStreamServer, TheCacheIsBounded) {
    Served s;
    auto id = [](int i) { return QStringLiteral("id=vid%1").arg(i, 8, 10, QLatin1Char('0')); };
    for (int i = 0; i <= AudioStreamServer::kCacheCapacity; ++i) {
        s.now = s.now.addSecs(1);
        ASSERT_EQ(s.get(id(i), "bytes=0-0").status, 206);
    }
    EXPECT_EQ(s.server.cacheSize(), AudioStreamServer::kCacheCapacity);
    // The oldest went; the newest stays.
    const std::size_t resolved = s.service.playerRequests();
    s.get(id(AudioStreamServer::kCacheCapacity), "bytes=0-0");
    EXPECT_EQ(s.service.playerRequests(), resolved);
    s.get(id(0), "bytes=0-0");
    EXPECT_EQ(s.service.playerRequests(), resolved + 1);
}

TEST(AudioStreamServer, RejectsWhatItCannotServe) {
    Served s;
    const struct {
        QString path, query;
        int status;
        QByteArray body;
    } cases[] = {
        {QStringLiteral("/other"), QStringLiteral("id=x"), 404, "404 Not Found"},
        {QStringLiteral("/audio"), QString(), 400, "Missing required query parameter: id"},
        {QStringLiteral("/audio"), QStringLiteral("id="), 400,
         "Missing required query parameter: id"},
    };
    for (const auto& c : cases) {
        const HttpResponse response = s.get(c.query, {}, c.path);
        EXPECT_EQ(response.status, c.status) << c.path.toStdString();
        EXPECT_EQ(response.body, c.body);
    }
    EXPECT_EQ(s.service.playerRequests(), 0u);
}

TEST(AudioStreamServer, AVideoWithoutAudioGives500) {
    Served s;
    s.service.streams({});
    const HttpResponse response = s.get(QStringLiteral("id=") + test::kAudioVideoId);
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body,
              "No audio stream available for video " + test::kAudioVideoId.toUtf8() + ".");
}

TEST(AudioStreamServer, MediaHostAnswersAreChecked) {
    Served s;
    s.service.failMedia(s.stream, 500);
    HttpResponse response = s.get(QStringLiteral("id=") + test::kAudioVideoId, "bytes=0-9");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "Error: 500");

    // An expired address is resolved once more.
    s.service.failMedia(s.stream, 403, 1);
    const std::size_t resolved = s.service.playerRequests();
    response = s.get(QStringLiteral("id=") + test::kAudioVideoId, "bytes=0-9");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.body, FakeHttpServer::pattern(0, 10));
    EXPECT_EQ(s.service.playerRequests(), resolved + 1);
}

TEST(AudioStreamServer, AClientThatLeavesEndsTheUpstreamTransfer) {
    Served s;
    const FakeAudioStream big{251, 150000, 64 * 1024 * 1024, QStringLiteral("/a251")};
    s.service.streams({big});
    s.service.serveGenerated(big);
    {
        HttpClient client;
        QUrl url(s.base);
        url.setQuery(QStringLiteral("id=") + test::kAudioVideoId);
        HttpStream stream = tunora::test::run(client.open(HttpRequest::get(url)));
        ASSERT_TRUE(tunora::test::run(stream.next()).has_value());
        EXPECT_GE(s.service.server.server().connectionCount(), 1);
    }
    EXPECT_TRUE(
        tunora::test::runUntil([&] { return s.service.server.server().connectionCount() == 0; }));
}

}  // namespace
}  // namespace tunora::unspool

namespace tunora::unspool {
namespace {

TEST(AudioStreamServer, TheProcessServerStartsOnceAndSaysWhere) {
    tunora::test::LogCapture log("yt_audio_stream");
    const QString address = tunora::test::run(createAudioStreamServer());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^http://127\.0\.0\.1:\d+/audio\z)"))
                    .match(address)
                    .hasMatch())
        << address.toStdString();
    EXPECT_EQ(log.messages(),
              QStringList{QStringLiteral("Generic streaming server started on ") + address +
                          QStringLiteral(". Use ?id=...&quality=... to stream.")});
    EXPECT_EQ(tunora::test::run(createAudioStreamServer()), address);
}

}  // namespace
}  // namespace tunora::unspool
