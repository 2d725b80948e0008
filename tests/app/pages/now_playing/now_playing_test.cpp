// The now-playing page's holder: the song of a video id looked up and
// played, the page told whether it was; the song plays also when the page
// went before the answer came.

#include "app/pages/now_playing/now_playing_cubit.h"
#include "app/providers/media_player_provider.h"
#include "devuduv/devuduv.h"

#include "playback_rig.h"
#include "registered_services.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::PlaybackRig;

class NowPlayingTest : public ::testing::Test {
  protected:
    void SetUp() override { MediaPlayerProvider::instance().attach(&rig.player()); }
    void TearDown() override {
        tunora::test::drainEvents();
        MediaPlayerProvider::instance().attach(nullptr);
    }
    bool played(const QString& videoId) { return rig.audio().ids().contains(videoId); }

    PlaybackRig rig;
    RegisteredServices registered;
};

TEST_F(NowPlayingTest, TheSongFoundPlaysAndThePageIsTold) {
    registered.add(rig.client(), u"DEVuduv"_s);
    NowPlayingCubit holder;
    holder.loadAndPlay(u"v"_s);
    ASSERT_TRUE(tunora::test::runUntil([&] { return holder.state() != PageCubit::State::Loading; }));
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    ASSERT_TRUE(tunora::test::runUntil([&] { return played(u"v"_s); })) << rig.audio().ids().join(u","_s).toStdString();
}

TEST_F(NowPlayingTest, NoSongToFindIsAFailure) {
    const struct {
        const char* name;
        QString videoId;
        bool client;
    } cases[] = {{"no video id", QString(), true}, {"no client", u"v"_s, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RegisteredServices> offered;
        if (c.client) {
            offered.emplace();
            offered->add(rig.client(), u"DEVuduv"_s);
        }
        NowPlayingCubit holder;
        holder.loadAndPlay(c.videoId);
        ASSERT_TRUE(tunora::test::runUntil([&] { return holder.state() != PageCubit::State::Loading; }));
        EXPECT_EQ(holder.state(), PageCubit::State::Error);
        EXPECT_TRUE(rig.audio().ids().isEmpty());
    }
}

// The page (and its holder) may go while the lookup is under way: the song
// still plays, and nothing touches the holder that is gone.
TEST_F(NowPlayingTest, TheSongPlaysAlsoWhenThePageWentBeforeTheAnswer) {
    registered.add(rig.client(), u"DEVuduv"_s);
    auto holder = std::make_unique<NowPlayingCubit>();
    holder->loadAndPlay(u"v"_s);
    holder->close();
    holder.reset();
    ASSERT_TRUE(tunora::test::runUntil([&] { return played(u"v"_s); })) << rig.audio().ids().join(u","_s).toStdString();
}

}  // namespace
}  // namespace tunora::app
