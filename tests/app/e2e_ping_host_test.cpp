// The listening pings cannot be delivered - the host the player answer names
// for the play history is unreachable, the statistics path is refused, as a
// DNS or ad blocker does - while the content comes through: a song found by
// search plays, and the results stay shown with no offline screen over them.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "services/media_player/media_player.h"
#include "support/log_capture.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The origin of a loopback port that nothing listens on.
QString closedOrigin() {
    test::FakeHttpServer gone;
    return gone.baseUrl().toString(QUrl::StripTrailingSlash);
}

bool anyStartsWith(const QStringList& lines, const QString& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(start); });
}

TEST_F(EndToEnd, PingsThatCannotBeDeliveredLeaveThePageOnline) {
    // The history ping's player answer names its tracking host; the
    // statistics path of the service's own host closes unanswered.
    const QString blocked = closedOrigin();
    music_.server.on("POST", u"/youtubei/v1/player"_s,
                     FakeMusicService::json(QStringLiteral(R"({"playbackTracking": {
                         "videostatsPlaybackUrl": {"baseUrl": "%1/api/stats/playback?docid=%2"},
                         "videostatsWatchtimeUrl": {"baseUrl": "%1/api/stats/watchtime?docid=%2"}}})")
                                                .arg(blocked, kVideoId)
                                                .toUtf8()));
    music_.server.on("GET", u"/api/stats/watchtime"_s, {.body = QByteArray(64, ' '), .breakAfter = 0});
    test::LogCapture log("devuduv");

    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();

    ASSERT_TRUE(searchFromTheRail(window, kQuery));
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (tile = findItem(root, u"songTile"_s)) != nullptr; }))
        << "no song row in the results";
    click(window, tile, 0.3);

    // The song starts; its history ping asks for the player answer and then
    // fails on the blocked host, and the statistics ping on the refused path.
    ASSERT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle)) << "the song did not start";
    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/player"_s).empty(); }, 20s))
        << "no history ping";
    EXPECT_TRUE(
        test::runUntil([&] { return anyStartsWith(log.messages(), u"Exception in YTClient::sendGetReques"_s); }, 20s))
        << "the history ping did not fail: " << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(
        test::runUntil([&] { return anyStartsWith(log.messages(), u"Exception in YTClient::addPlayingStats"_s); }, 30s))
        << "the statistics ping did not fail: " << log.messages().join(u'\n').toStdString();
    test::runUntil([] { return false; }, 500ms);
    screenshot(window, u"e2e-ping-host-blocked-1280"_s);

    EXPECT_EQ(findItem(root, u"offlineScreen"_s), nullptr) << "the page went offline";
    EXPECT_NE(findItem(root, u"songTile"_s), nullptr) << "the results are not shown";
    EXPECT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle));
    app::sl().get<services::MediaPlayer>().player().pause();
}

}  // namespace
}  // namespace tunora::e2e
