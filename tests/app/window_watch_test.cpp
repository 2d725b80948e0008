// Whether an item's window shows anything: shown, not minimised, exposed;
// the watch follows the item from one window to another, and into none.

#include "app/player/window_watch.h"

#include "support/event_loop.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace tunora::app {
namespace {

using namespace std::chrono_literals;
using tunora::test::runUntil;

TEST(WindowWatch, SeenWhileItsWindowShowsAnything) {
    QQuickWindow window;
    window.resize(200, 100);
    QQuickItem item(window.contentItem());
    WindowWatch* watch = WindowWatch::qmlAttachedProperties(&item);
    QSignalSpy changes(watch, &WindowWatch::seenChanged);
    EXPECT_FALSE(watch->seen()) << "a window not shown yet";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(runUntil([&] { return watch->seen(); }, 5s));
    window.showMinimized();
    EXPECT_TRUE(runUntil([&] { return !watch->seen(); }, 5s)) << "minimised";
    window.showNormal();
    EXPECT_TRUE(runUntil([&] { return watch->seen(); }, 5s));
    window.hide();
    EXPECT_TRUE(runUntil([&] { return !watch->seen(); }, 5s)) << "hidden";
    EXPECT_GE(changes.count(), 4);

    // Into another window, shown, then out of every window.
    window.show();
    QQuickWindow other;
    other.resize(200, 100);
    item.setParentItem(other.contentItem());
    EXPECT_FALSE(watch->seen()) << "the other window is not shown";
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_TRUE(runUntil([&] { return watch->seen(); }, 5s));
    item.setParentItem(nullptr);
    EXPECT_FALSE(watch->seen()) << "no window";
    EXPECT_FALSE(WindowWatch::shows(nullptr));
}

}  // namespace
}  // namespace tunora::app
