// The privacy page's two switches across restarts of the program on one
// data folder: each flip, by the mouse and by the keyboard, is stored in
// the "SETTINGS" box's file, and the page of the program started next shows
// it.
#include "e2e_kit.h"

#include "larder/larder.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <tuple>
#include <utility>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

Value stored(const QString& key) { return larder::Larder().box(u"SETTINGS"_s)->get(key); }

class PrivacyEndToEnd : public EndToEnd {
  protected:
    void start() {
        window_ = startWindow(program_);
        ASSERT_NE(window_, nullptr);
    }
    void restart() {
        window_ = restartWindow(program_);
        ASSERT_NE(window_, nullptr);
    }
    // The item once it shows and its branch's pages have stopped turning;
    // null, with a failure, when it does not.
    QQuickItem* shown(const QString& name) {
        QQuickItem* root = window_->contentItem();
        QQuickItem* item = nullptr;
        if (!test::runUntil([&] { return (item = findItem(root, name)) != nullptr; }, 5s) ||
            !branchSettled(root, kSettingsBranch) || !waitForRest(window_, item)) {
            ADD_FAILURE() << name.toStdString() << " does not show";
            return nullptr;
        }
        return item;
    }
    // The privacy page as a user reaches it: the rail's Settings, then its
    // row; gives the two switch rows (playback, search).
    std::pair<QQuickItem*, QQuickItem*> openPrivacy() {
        QQuickItem* settings = nullptr;
        if (!test::runUntil([&] { return (settings = findItem(window_->contentItem(), u"rail3"_s)) != nullptr; })) {
            ADD_FAILURE() << "the rail has no Settings";
            return {};
        }
        click(window_, settings);
        QQuickItem* row = shown(u"settingsPrivacy"_s);
        if (row == nullptr) {
            return {};
        }
        click(window_, row);
        return {shown(u"privacyPlaybackSwitch"_s), shown(u"privacySearchSwitch"_s)};
    }
    static bool valueOf(QQuickItem* row) { return row->property("value").toBool(); }

    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

TEST_F(PrivacyEndToEnd, EachSwitchsFlipOutlivesARestart) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto [playback, search] = openPrivacy();
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(valueOf(playback));
    EXPECT_TRUE(valueOf(search));

    // Playback off with the mouse on its switch.
    click(window_, findItem(playback, u"settingSwitch"_s));
    ASSERT_TRUE(test::runUntil([&] { return stored(u"PLAYBACK_HISTORY"_s) == Value(false); }, 3s));

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(stored(u"PLAYBACK_HISTORY"_s), Value(false)) << "the file lost the flip";
    std::tie(playback, search) = openPrivacy();
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(valueOf(playback)) << "the page of the new start shows playback history on";
    EXPECT_TRUE(valueOf(search));

    // Search off with the keyboard, playback back on with a click on its row.
    search->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_, Qt::Key_Space);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"SEARCH_HISTORY"_s) == Value(false); }, 3s));
    click(window_, playback, 0.3);
    ASSERT_TRUE(test::runUntil([&] { return stored(u"PLAYBACK_HISTORY"_s) == Value(true); }, 3s));

    ASSERT_NO_FATAL_FAILURE(restart());
    EXPECT_EQ(stored(u"SEARCH_HISTORY"_s), Value(false));
    EXPECT_EQ(stored(u"PLAYBACK_HISTORY"_s), Value(true));
    std::tie(playback, search) = openPrivacy();
    ASSERT_NE(playback, nullptr);
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(valueOf(playback));
    EXPECT_FALSE(valueOf(search)) << "the page of the new start shows search history on";
    screenshot(window_, u"e2e-privacy-after-restart-1280"_s);
}

}  // namespace
}  // namespace tunora::e2e
