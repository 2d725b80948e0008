// The main road through the real program, driven like a user: its real
// start-up and root view in this process, against loopback fakes of the
// music service and of the video service with its media host. Keys typed
// into the search field and Enter become a search request; a click on the
// song row becomes the stream resolution's player request, the queue's
// request for what follows, and streamed ranges, which real libmpv plays
// into a PCM file (checked for the tone);
// the mini player and the now-playing page show the song's title, and the
// now-playing page's controls pause, resume and seek.
//
// Screenshots at 1280 and 700 wide are written into the folder named by
// TUNORA_E2E_SCREENSHOTS (kept as the test's artefacts).
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "platform/json/json.h"
#include "services/addresses/service_addresses.h"
#include "services/media_player/media_player.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

TEST_F(EndToEnd, ASongFoundBySearchPlaysThroughTheWindow) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    // The program states one version, the build's.
    EXPECT_EQ(QCoreApplication::applicationVersion(), u"1.0.0"_s);
    // The services that pages and actions make later are pointed at the
    // loopback too: the charts (and the cover of an entry without an image),
    // the catalogue service and the release feed.
    const auto& addresses = app::sl().get<services::ServiceAddresses>();
    for (const QUrl& url : {QUrl(addresses.charts.spotifyChartsHost), QUrl(addresses.charts.chartPagesHost),
                            QUrl(addresses.charts.defaultChartIcon), addresses.catalogue.baseUrl,
                            addresses.catalogue.tokenUrl, addresses.releaseFeed}) {
        EXPECT_TRUE(isLoopback(url)) << url.toString().toStdString();
    }

    // To the search branch as a user goes there, then type and press Enter.
    QQuickItem* searchDestination = findItem(root, u"rail1"_s);
    ASSERT_NE(searchDestination, nullptr);
    click(window, searchDestination);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root, u"searchField"_s)) != nullptr; }))
        << "the search page shows no search field";
    click(window, field);
    ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); }, 3s)) << "the field takes no focus";
    for (const QChar c : kQuery) {
        QTest::keyClick(window, c.toLatin1());
    }
    QTest::keyClick(window, Qt::Key_Return);

    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/search"_s).empty(); }))
        << "no search request";
    {
        const test::RecordedRequest search = music_.server.requestsTo(u"/youtubei/v1/search"_s).front();
        EXPECT_EQ(search.method, "POST");
        const Value body = parseJson(QByteArrayView(search.body));
        EXPECT_EQ(body[u"query"_s].toText(), kQuery);
        EXPECT_TRUE(body[u"context"_s][u"client"_s].isMap()) << search.body.toStdString();
        EXPECT_EQ(search.headers.value("X-Goog-Visitor-Id"), "RTJFVmlzaXRvcg");
    }

    // The song row, then a click on it.
    QQuickItem* tile = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (tile = findItem(root, u"songTile"_s)) != nullptr; }))
        << "no song row in the results";
    screenshot(window, u"e2e-search-1280"_s);
    click(window, tile, 0.3);

    ASSERT_TRUE(test::runUntil([&] { return video_.playerRequests() > 0; }, 20s)) << "no player request";
    {
        const test::RecordedRequest player = video_.server.requestsTo(u"/youtubei/v1/player"_s).front();
        EXPECT_EQ(parseJson(QByteArrayView(player.body))[u"videoId"_s].toText(), kVideoId);
    }
    // The queue asks the music service for what follows the song.
    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/next"_s).empty(); }, 20s))
        << "no request for the songs that follow";
    {
        const test::RecordedRequest next = music_.server.requestsTo(u"/youtubei/v1/next"_s).front();
        const Value body = parseJson(QByteArrayView(next.body));
        EXPECT_EQ(body[u"videoId"_s].toText(), kVideoId) << next.body.toStdString();
        EXPECT_TRUE(body[u"context"_s][u"client"_s].isMap());
    }
    ASSERT_TRUE(test::runUntil([&] { return !video_.rangesAsked(u"/media/tone.webm"_s).isEmpty(); }, 20s))
        << "the media host was not asked";

    // Sound: the PCM output holds the tone.
    ASSERT_TRUE(test::runUntil([&] { return fileSize(pcm_) > 48000 * 2 * 2 * 2; }, 30s)) << "nothing played";
    const Tone tone = toneOf(readPcm(pcm_));
    EXPECT_NEAR(tone.hz, kToneHz, kToneHz * 0.03);
    EXPECT_GT(tone.rms, 1000) << "silence";

    // The mini player names the song; a click on its title opens the
    // now-playing page.
    ASSERT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle)) << "the mini player does not name the song";
    screenshot(window, u"e2e-mini-player-1280"_s);
    QQuickItem* shell = findItem(root, u"AppShell"_s);
    ASSERT_NE(shell, nullptr);
    click(window, findItem(root, u"miniPlayerTitle"_s));
    ASSERT_TRUE(waitForText(root, u"nowPlayingTitle"_s, kTitle)) << "the now-playing page does not name the song";
    QQuickItem* playerLayer = findItem(root, u"playerLayer"_s);
    ASSERT_NE(playerLayer, nullptr);
    EXPECT_TRUE(test::runUntil([&] { return playerLayer->y() == 0; }, 5s)) << "the page did not slide in";
    // The opaque page covers the shell whole: the shell is not drawn under it.
    EXPECT_TRUE(test::runUntil([&] { return !shell->isVisible(); }, 2s)) << "the covered shell is still drawn";
    screenshot(window, u"e2e-now-playing-1280"_s);

    auto& player = app::sl().get<services::MediaPlayer>();
    const auto state = [&] { return player.buttonState.value(); };
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::playing; }));

    // Pause: the button says so and nothing more is played.
    QQuickItem* playPause = findItem(root, u"playPauseButton"_s);
    ASSERT_NE(playPause, nullptr);
    click(window, playPause);
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::paused; }, 5s)) << "pause";
    test::runUntil([] { return false; }, 300ms);
    const qint64 pausedAt = fileSize(pcm_);
    test::runUntil([] { return false; }, 700ms);
    EXPECT_EQ(fileSize(pcm_), pausedAt) << "played on while paused";

    // Resume.
    click(window, playPause);
    ASSERT_TRUE(test::runUntil([&] { return state() == services::ButtonState::playing; }, 5s)) << "resume";
    EXPECT_TRUE(test::runUntil([&] { return fileSize(pcm_) > pausedAt; }, 5s)) << "nothing played after resuming";

    // Seek to three quarters of the song by a click on the seek bar.
    QQuickItem* seekBar = findItem(root, u"seekBar"_s);
    ASSERT_NE(seekBar, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return seekBar->property("to").toDouble() > 60000; }))
        << "the seek bar knows no duration";
    const double before = seekBar->property("value").toDouble();
    ASSERT_LT(before, 60000);
    click(window, seekBar, 0.75);
    const double to = seekBar->property("to").toDouble();
    const double target = seekBar->property("from").toDouble() + 0.75 * (to - seekBar->property("from").toDouble());
    EXPECT_TRUE(test::runUntil([&] { return std::abs(player.player().position().count() - target) < 10000; }, 10s))
        << "the player is at " << player.player().position().count() << " ms, not near " << target;
    EXPECT_TRUE(test::runUntil([&] { return seekBar->property("value").toDouble() > target - 10000; }, 5s))
        << "the seek bar did not follow";

    window->resize(700, 800);
    screenshot(window, u"e2e-now-playing-700"_s);
    app::Router::instance().pop();
    // The shell shows again as the page begins to slide away.
    EXPECT_TRUE(shell->isVisible());
    EXPECT_LT(playerLayer->y(), playerLayer->height());
    EXPECT_TRUE(test::runUntil([&] { return playerLayer->y() >= playerLayer->height(); }, 5s));
    screenshot(window, u"e2e-search-700"_s);
    player.player().pause();

    // The program goes with its services while the loop is still there:
    // the registry keeps none of them for the process's exit.
    program.reset();
    EXPECT_TRUE(app::sl().order().isEmpty());
}

// A second click on the row makes a new queue entry of the same song: it
// plays from the address the first entry was given while that is valid,
// without loading the watch page and the player answer again.
TEST_F(EndToEnd, ASongClickedAgainPlaysWithoutResolvingItAgain) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    QQuickItem* row = searchForSongRow(window, kQuery);
    ASSERT_NE(row, nullptr);
    auto& player = app::sl().get<services::MediaPlayer>();
    const auto playing = [&] { return player.buttonState.value() == services::ButtonState::playing; };

    click(window, row, 0.3);
    ASSERT_TRUE(test::runUntil(playing, 20s)) << "the first click did not play";
    ASSERT_EQ(player.player().queue().size(), 1u);
    const AudioSourcePtr first = player.player().queue().front();
    const std::size_t players = video_.playerRequests();
    const std::size_t watchPages = video_.server.requestsTo(u"/watch"_s).size();
    EXPECT_EQ(players, 1u);
    const qsizetype asked = video_.rangesAsked(u"/media/tone.webm"_s).size();

    click(window, row, 0.3);
    ASSERT_TRUE(test::runUntil(
        [&] { return !player.player().queue().empty() && player.player().queue().front() != first && playing(); }, 20s))
        << "the second click did not play the song again";
    EXPECT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle));
    const QList<QByteArray> ranges = video_.rangesAsked(u"/media/tone.webm"_s).mid(asked);
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const QByteArray& range) {
        return range.startsWith("bytes=0-");
    })) << QByteArrayList(ranges).join(' ').toStdString();
    EXPECT_EQ(video_.playerRequests(), players) << "the song was resolved again";
    EXPECT_EQ(video_.server.requestsTo(u"/watch"_s).size(), watchPages);
    stopPlaying(program);
}

}  // namespace
}  // namespace tunora::e2e
