// A song picked in the now-playing page's queue drawer starts at 0:00,
// through the real window: the playing song is sought part-way with a click
// on the seek bar, the drawer opened with its button and another entry
// tapped. The page's position and the player's start near the start, and
// the media host is asked for the picked song from its first byte.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "services/media_player/media_player.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kMediaPath = u"/media/tone.webm"_s;

qint64 rangeStart(const QByteArray& header) {
    const QByteArray spec = header.mid(header.indexOf('=') + 1);
    return spec.left(spec.indexOf('-')).toLongLong();
}

class QueuePick : public EndToEnd {
  protected:
    void SetUp() override {
        chooseSceneGraph();
        EndToEnd::SetUp();
        window_ = startPlaying(program_, options());
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        // The next case's window opens on the shell, not on this page.
        if (app::Router::instance().playerOpen()) {
            app::Router::instance().pop();
        }
        stopPlaying(program_);
        EndToEnd::TearDown();
    }
    QQuickItem* item(const QString& name) const { return findItem(window_->contentItem(), name); }
    services::MediaPlayer& player() const { return app::sl().get<services::MediaPlayer>(); }
    bool playingFrom(int index, Milliseconds atLeast) const {
        const AudioPlayerInterface& audio = player().player();
        return audio.currentIndex() == index && audio.processingState() == ProcessingState::ready && audio.playing() &&
               audio.position() >= atLeast;
    }

    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

TEST_F(QueuePick, APickInTheDrawerStartsAtTheStartAfterASeek) {
    queueSongLike(u"songNumberB"_s, u"Song B"_s);
    queueSongLike(u"songNumberC"_s, u"Song C"_s);
    ASSERT_TRUE(openNowPlaying(window_));
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(0, 1s); }, 20s)) << "the first song does not play";

    // A click half-way along the seek bar: the song goes on from there.
    QQuickItem* seekBar = item(u"seekBar"_s);
    ASSERT_NE(seekBar, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return player().player().duration().has_value(); }, 10s));
    click(window_, seekBar, 0.5);
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(0, 50s); }, 20s))
        << "the click did not seek; at " << player().player().position().count() << " ms";

    // The drawer's third row: the song plays from its start.
    click(window_, item(u"nowPlayingQueue"_s));
    ASSERT_TRUE(test::runUntil([&] { return item(u"queueRow2"_s) != nullptr; }, 5s)) << "the drawer shows no rows";
    test::runUntil([] { return false; }, 500ms);
    const qsizetype asked = video_.rangesAsked(kMediaPath).size();
    click(window_, item(u"queueRow2"_s), 0.4);
    ASSERT_TRUE(test::runUntil([&] { return player().player().currentIndex() == 2; }, 5s)) << "the tap played nothing";
    // Read as soon as the picked song is ready: the player's own position,
    // not its stream's reports, which a busy machine can hold back.
    ASSERT_TRUE(test::runUntil([&] { return player().player().processingState() == ProcessingState::ready; }, 20s))
        << "the picked song is never ready";
    EXPECT_LT(player().player().position().count(), 1000) << "the picked song started part-way";
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(2, 1s); }, 20s)) << "the picked song does not play";
    EXPECT_LT(player().player().position().count(), 10000);
    EXPECT_EQ(player().currentSongNotifier.value()->id, u"songNumberC"_s);
    // The media host is asked for the picked song from its first byte (a
    // read the song before still had under way may come in between).
    const QList<QByteArray> ranges = video_.rangesAsked(kMediaPath).mid(asked);
    EXPECT_TRUE(std::any_of(ranges.begin(), ranges.end(), [](const QByteArray& range) {
        return rangeStart(range) == 0;
    })) << QByteArrayList(ranges).join(' ').toStdString();
    // What the page shows: the position label near the start.
    QQuickItem* label = item(u"seekBarPosition"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(test::runUntil([&] { return label->property("text").toString().startsWith(u"0:0"_s); }, 5s))
        << label->property("text").toString().toStdString();
    screenshot(window_, sceneGraphShot(u"e2e-queue-pick-1280"_s));
}

TEST_F(QueuePick, ASeekBarKeyRightAfterNextLeavesTheNextSongAtItsStart) {
    queueSongLike(u"songNumberB"_s, u"Song B"_s);
    ASSERT_TRUE(openNowPlaying(window_));
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(0, 1s); }, 20s)) << "the first song does not play";
    ASSERT_TRUE(test::runUntil([&] { return player().player().duration().has_value(); }, 10s));
    // A click half-way along the seek bar seeks there and focuses the bar.
    QQuickItem* seekBar = item(u"seekBar"_s);
    ASSERT_NE(seekBar, nullptr);
    click(window_, seekBar, 0.5);
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(0, 50s); }, 20s))
        << "the click did not seek; at " << player().player().position().count() << " ms";
    ASSERT_TRUE(seekBar->hasActiveFocus());

    // Next, and at once an arrow key on the focused bar, which still holds
    // the first song's position: the next song starts at its start.
    QQuickItem* next = item(u"nextButton"_s);
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(next));
    QTest::keyClick(window_, Qt::Key_Right);
    ASSERT_TRUE(test::runUntil([&] { return playingFrom(1, 1s); }, 20s)) << "the next song does not play";
    EXPECT_LT(player().player().position().count(), 10000) << "the next song started part-way";
    EXPECT_EQ(player().currentSongNotifier.value()->id, u"songNumberB"_s);
    QQuickItem* label = item(u"seekBarPosition"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(test::runUntil([&] { return label->property("text").toString().startsWith(u"0:0"_s); }, 5s))
        << label->property("text").toString().toStdString();
}

}  // namespace
}  // namespace tunora::e2e
