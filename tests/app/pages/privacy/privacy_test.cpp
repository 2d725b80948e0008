// The privacy page's holder on real boxes: the switches it reads and
// writes, the deletes with and without the confirm sheet, and what it
// publishes when the store refuses.
#include "app/pages/privacy/privacy_cubit.h"
#include "app/windows/modals.h"
#include "larder/larder.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using Action = PrivacyCubit::Action;

// Opens the four boxes in a fresh folder before the test body runs, because a PrivacyCubit shows
// its switches and its state as soon as it is constructed. A test that needs something stored
// therefore puts it before it makes the holder.
class Privacy : public testing::Test {
  protected:
    void SetUp() override {
        larder::Larder().init(dir_.path());
        for (const QString& name : {u"SETTINGS"_s, u"SONG_HISTORY"_s, u"SEARCH_HISTORY"_s, u"FAVOURITES"_s}) {
            boxes_.push_back(test::run(larder::Larder().openBox(name)));
        }
    }
    void TearDown() override {
        // Runs over boxes a test may have closed already, as the last two tests do, so closing a
        // box a second time has to be harmless.
        for (const auto& box : boxes_) {
            test::run(box->close());
        }
    }
    larder::Box& box(const QString& name) { return *larder::Larder().box(name); }

    // Runs the confirm sheet's request that `ask` makes and answers it.
    void answerNextConfirm(const std::function<void()>& ask, bool yes) {
        // The spy is in place before the request is made, so one emitted straight away inside
        // ask() is counted too.
        QSignalSpy asked(&Modals::instance(), &Modals::confirmRequested);
        ask();
        // A failed ASSERT in a void helper returns from the helper alone; the calling test carries
        // on with its own checks.
        ASSERT_TRUE(test::runUntil([&] { return asked.size() == 1; }));
        // The first argument of confirmRequested is the request's id, and the answer has to carry
        // the same id.
        Modals::instance().answerConfirm(asked.front().front().toInt(), yes);
        // Work set off by the answer runs here, so a "no" that wrongly deleted would show in the
        // checks that follow.
        test::drainEvents();
    }

    // Declared before boxes_, so it is destroyed after them: the folder outlives the box handles.
    test::TempDir dir_;
    std::vector<std::shared_ptr<larder::Box>> boxes_;
};

struct SwitchCase {
    const char* name;
    // Empty means the key is not written at all, which is a different case from a stored false.
    std::optional<bool> playback;
    std::optional<bool> search;
    bool playbackShown;
    bool searchShown;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class PrivacySwitches : public Privacy, public testing::WithParamInterface<SwitchCase> {};

TEST_P(PrivacySwitches, ShowWhatIsStoredAndOnWhenAbsent) {
    const SwitchCase& c = GetParam();
    // Asks whether the case stores a value, not what the value is: a stored false enters the
    // branch as well.
    if (c.playback) {
        test::run(box(u"SETTINGS"_s).put(u"PLAYBACK_HISTORY"_s, Value(*c.playback)));
    }
    if (c.search) {
        test::run(box(u"SETTINGS"_s).put(u"SEARCH_HISTORY"_s, Value(*c.search)));
    }
    // Made after the writes. For PlaybackOffOnly the box holds just PLAYBACK_HISTORY=false, so
    // playback shows off and search, having no key, shows on.
    PrivacyCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.playbackHistory(), c.playbackShown);
    EXPECT_EQ(holder.searchHistory(), c.searchShown);
    EXPECT_EQ(holder.lastAction(), Action::None);
}

// The name of a row becomes the end of the test's name, so it has to be made of letters and digits
// and be unique in the table.
INSTANTIATE_TEST_SUITE_P(Table, PrivacySwitches,
                         testing::Values(SwitchCase{"EmptyStore", {}, {}, true, true},
                                         SwitchCase{"BothOff", false, false, false, false},
                                         SwitchCase{"PlaybackOffOnly", false, {}, false, true},
                                         SwitchCase{"SearchOffStoredOn", true, false, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

// The inner scope ends the first holder before the second is made, so what the second shows can
// come from the box and not from a live object.
TEST_F(Privacy, AFlipIsStoredAndShownOnTheNextOpening) {
    {
        PrivacyCubit holder;
        QSignalSpy published(&holder, &PageCubit::published);
        test::run(holder.setPlaybackHistory(false));
        // One flip publishes once, and the other switch keeps its default.
        EXPECT_EQ(published.size(), 1);
        EXPECT_FALSE(holder.playbackHistory());
        EXPECT_TRUE(holder.searchHistory());
        test::run(holder.setSearchHistory(false));
        EXPECT_FALSE(holder.searchHistory());
    }
    EXPECT_EQ(box(u"SETTINGS"_s).get(u"PLAYBACK_HISTORY"_s), Value(false));
    EXPECT_EQ(box(u"SETTINGS"_s).get(u"SEARCH_HISTORY"_s), Value(false));
    PrivacyCubit reopened;
    EXPECT_FALSE(reopened.playbackHistory());
    EXPECT_FALSE(reopened.searchHistory());
}

// One entry goes into each of three boxes, so a clear that reached too far would show as a length
// of 0 instead of 1.
TEST_F(Privacy, DeletingThePlaybackHistoryEmptiesThatBoxOnly) {
    test::run(box(u"SONG_HISTORY"_s).put(u"a"_s, Value(Map{{u"title"_s, u"A"_s}})));
    test::run(box(u"SEARCH_HISTORY"_s).put(u"q"_s, Value(Map{{u"query"_s, u"q"_s}})));
    test::run(box(u"FAVOURITES"_s).put(u"f"_s, Value(Map{{u"title"_s, u"F"_s}})));
    PrivacyCubit holder;
    test::run(holder.clearPlaybackHistoryTask());
    EXPECT_EQ(holder.lastAction(), Action::PlaybackDeleted);
    EXPECT_EQ(PrivacyCubit::actionName(holder.lastAction()), u"PrivacyAction.playbackDeleted"_s);
    EXPECT_TRUE(box(u"SONG_HISTORY"_s).isEmpty());
    EXPECT_EQ(box(u"SEARCH_HISTORY"_s).length(), 1);
    EXPECT_EQ(box(u"FAVOURITES"_s).length(), 1);
    // The action stays set until the page consumes it; consuming returns it to None so that a
    // later publish does not report the same delete again.
    holder.consumeAction();
    EXPECT_EQ(holder.lastAction(), Action::None);
}

TEST_F(Privacy, EachDeleteReportsOnceAfterTheLastWasConsumed) {
    PrivacyCubit holder;
    QSignalSpy published(&holder, &PageCubit::published);
    int reports = 0;
    // Plays the part of the page: it reacts to a publish and consumes the action inside the slot.
    // The check on the action keeps publishes made for another reason out of the count.
    QObject::connect(&holder, &PageCubit::published, &holder, [&] {
        if (holder.lastAction() == Action::SearchDeleted) {
            ++reports;
            holder.consumeAction();
        }
    });
    test::run(holder.clearSearchHistoryTask());
    // The box is already empty by now, and the delete is still reported, so the count reaches 2.
    test::run(holder.clearSearchHistoryTask());
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(holder.lastAction(), Action::None);
}

// Answers no to one sheet and yes to the other. The song entry has to survive both, the second
// time because the confirmed delete concerns the other box.
TEST_F(Privacy, TheConfirmSheetDecides) {
    test::run(box(u"SONG_HISTORY"_s).put(u"a"_s, Value(u"A"_s)));
    test::run(box(u"SEARCH_HISTORY"_s).put(u"q"_s, Value(u"q"_s)));
    PrivacyCubit holder;
    answerNextConfirm([&] { holder.confirmClearPlaybackHistory(); }, false);
    EXPECT_EQ(box(u"SONG_HISTORY"_s).length(), 1) << "No deletes nothing";
    EXPECT_EQ(holder.lastAction(), Action::None);

    answerNextConfirm([&] { holder.confirmClearSearchHistory(); }, true);
    // The confirmed clear is asynchronous and may outlast the drain in the helper, so the test
    // waits for its effect.
    ASSERT_TRUE(test::runUntil([&] { return box(u"SEARCH_HISTORY"_s).isEmpty(); }));
    EXPECT_EQ(box(u"SONG_HISTORY"_s).length(), 1);
}

// The Modals instance outlives the holder, so an answer can arrive after the page is gone. The
// request has to be out before the holder is closed and destroyed, otherwise there would be no id
// to answer.
TEST_F(Privacy, AYesAfterThePageWentDeletesNothing) {
    test::run(box(u"SONG_HISTORY"_s).put(u"a"_s, Value(u"A"_s)));
    auto holder = std::make_unique<PrivacyCubit>();
    QSignalSpy asked(&Modals::instance(), &Modals::confirmRequested);
    holder->confirmClearPlaybackHistory();
    ASSERT_TRUE(test::runUntil([&] { return asked.size() == 1; }));
    holder->close();
    holder.reset();
    Modals::instance().answerConfirm(asked.front().front().toInt(), true);
    test::drainEvents();
    EXPECT_EQ(box(u"SONG_HISTORY"_s).length(), 1);
}

// The store refuses: a closed box fails every write and clear. The holder
// publishes what it knows is stored, reports no delete, and throws nothing.
TEST_F(Privacy, ARefusedWriteOrClearReportsNoSuccess) {
    // Made while the boxes are still open, so it starts from a good state and the failures come
    // from the calls below.
    PrivacyCubit holder;
    test::run(box(u"SONG_HISTORY"_s).close());
    QSignalSpy published(&holder, &PageCubit::published);
    test::run(holder.clearPlaybackHistoryTask());
    // A refused clear still publishes once, which lets the page settle; what it leaves out is the
    // action.
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(holder.lastAction(), Action::None) << "a failed delete shows no \"Deleted\"";

    test::run(box(u"SETTINGS"_s).close());
    test::run(holder.setPlaybackHistory(false));
    // The spy counts from before the clear: one publish for the refused clear and one for the
    // refused write.
    EXPECT_EQ(published.size(), 2);
    EXPECT_TRUE(holder.playbackHistory()) << "the switch shows what is stored, not what was asked";
}

// Closes the boxes before the holder exists, so the failure happens while it is being constructed.
TEST_F(Privacy, WithoutItsBoxesThePageShowsAnErrorAndThrowsNothing) {
    for (const auto& b : boxes_) {
        test::run(b->close());
    }
    PrivacyCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    // These two forms are not awaited, unlike the tasks in the other tests, so the drain below
    // runs whatever they started.
    holder.togglePlaybackHistory(false);
    holder.clearSearchHistory();
    test::drainEvents();
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
}

}  // namespace
}  // namespace tunora::app
