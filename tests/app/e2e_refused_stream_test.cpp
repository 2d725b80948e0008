// A song whose media host refuses every range, clicked once in the search
// results while the music service names songs to follow it. The load is a
// playback error: the program stops on the clicked song with the button
// paused, goes on to none of the songs queued after it, asks the video
// service and its media host for nothing more once the resolution has spent
// its retries, and records no play of it (no "SONG_HISTORY" record, no
// history ping to the music service).
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "larder/larder.h"
#include "services/media_player/media_player.h"
#include "youtube_unspool/retry/retry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kMediaPath = u"/media/tone.webm"_s;

// What the fakes were asked, by kind.
struct Asked {
    std::size_t media = 0;    // the media host, heads and ranges
    std::size_t players = 0;  // the video service's player answers (the resolution)
    std::size_t historyPings = 0;
    std::size_t statistics = 0;
    friend bool operator==(const Asked&, const Asked&) = default;
};

std::ostream& operator<<(std::ostream& out, const Asked& asked) {
    return out << "media " << asked.media << ", players " << asked.players << ", history pings " << asked.historyPings
               << ", statistics " << asked.statistics;
}

class RefusedStream : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        serveWatchNext(music_);

        // Heads are answered (the resolution's probe passes); every range is
        // refused, once the follow-up songs are queued, so that the player
        // has entries to go on to when the load fails.
        test::FakeRoute refuse;
        refuse.handler = [size = fileSize(song_)](const HttpServerRequest& request,
                                                  HttpResponder& responder) -> Task<> {
            if (request.method == "HEAD") {
                HttpHeaders headers;
                headers.add("Content-Type", "audio/webm");
                co_await serveByteRanges(responder, size, std::move(headers),
                                         [](qint64, qint64) -> Task<ByteSource> { co_return bytesSource({}); });
                co_return;
            }
            while (app::sl().get<services::MediaPlayer>().player().queue().size() < 2) {
                co_await delay(10ms);
            }
            co_await responder.send(403, {}, QByteArrayLiteral("refused"));
        };
        video_.server.on("", kMediaPath, std::move(refuse));
    }

    Asked asked() const {
        return Asked{.media = video_.server.requestsTo(kMediaPath).size(),
                     .players = video_.playerRequests(),
                     .historyPings = music_.server.requestsTo(u"/youtubei/v1/player"_s).size(),
                     .statistics = music_.server.requestsTo(u"/api/stats/watchtime"_s).size() +
                                   video_.server.requestsTo(u"/api/stats/watchtime"_s).size()};
    }
};

TEST_F(RefusedStream, OneClickStopsOnTheClickedSongAndAsksNothingMore) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    QQuickItem* row = searchForSongRow(window, kQuery);
    ASSERT_NE(row, nullptr);

    auto& player = app::sl().get<services::MediaPlayer>();
    click(window, row, 0.3);
    ASSERT_TRUE(test::runUntil([&] { return video_.rangesAsked(kMediaPath).size() > 0; }, 20s))
        << "the media host was not asked";
    ASSERT_TRUE(test::runUntil([&] { return player.buttonState.value() == services::ButtonState::paused; }, 20s))
        << "the button does not show paused";

    // Nothing more once the failure is in: the player stays on the song and
    // neither it nor the resolution asks again.
    test::runUntil([] { return false; }, 1500ms);
    const Asked settled = asked();
    test::runUntil([] { return false; }, 3s);
    EXPECT_EQ(asked(), settled) << "still asking after the failure";
    // One resolution, and one more for the refused (as if expired) address,
    // each within its retry budget; a head and a range for each.
    EXPECT_GT(settled.players, 0u);
    EXPECT_LE(settled.players, 2u * unspool::kRetryBudget) << settled;
    EXPECT_LE(settled.media, 4u * unspool::kRetryBudget) << settled;
    EXPECT_EQ(settled.historyPings, 0u) << "a play was reported for a song that never played";
    EXPECT_EQ(settled.statistics, 0u);

    EXPECT_EQ(player.player().currentIndex(), 0);
    EXPECT_GT(player.player().queue().size(), 1u) << "no follow-up songs were queued";
    EXPECT_EQ(player.buttonState.value(), services::ButtonState::paused);
    EXPECT_EQ(larder::Larder().box(u"SONG_HISTORY"_s)->length(), 0);

    // The mini player names the clicked song and offers to play it.
    QQuickItem* title = findItem(root, u"miniPlayerTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString().toStdString(), kTitle.toStdString());
    QQuickItem* miniButton = findItem(root, u"miniPlayerPlayPause"_s);
    ASSERT_NE(miniButton, nullptr);
    EXPECT_FALSE(miniButton->property("loading").toBool());
    EXPECT_TRUE(miniButton->isEnabled());
    screenshot(window, u"e2e-refused-stream-1280"_s);

    // So does the now-playing page: its button shows play, not a ring.
    click(window, title);
    ASSERT_TRUE(waitForText(root, u"nowPlayingTitle"_s, kTitle));
    QQuickItem* playPause = findItem(root, u"playPauseButton"_s);
    ASSERT_NE(playPause, nullptr);
    EXPECT_FALSE(playPause->property("loading").toBool());
    EXPECT_FALSE(playPause->property("showsPause").toBool());
    screenshot(window, u"e2e-refused-stream-now-playing-1280"_s);
    EXPECT_EQ(asked(), settled);
}

}  // namespace
}  // namespace tunora::e2e
