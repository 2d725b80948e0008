// The now-playing page's queue drawer through the real window: a queue of
// five with one song queued twice, the current entry marked; a swipe
// removes the entry swiped, two swipes ending in one pass remove the two
// swiped, a drag by the grip reorders the queue and libmpv's own playlist
// follows; a tap plays an entry. Screenshots at 1280, 700 and 420 wide in
// both themes, and in Urdu once. The software scene graph unless
// TUNORA_E2E_SCENE_GRAPH is "default".
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "generated/l10n/accessor_base.h"
#include "platform/audio/audio_player.h"
#include "services/media_player/media_player.h"
#include "services/settings/settings_manager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// A queue row's height.
constexpr int kRowHeight = 66;

class Queue : public EndToEnd {
  protected:
    void SetUp() override {
        chooseSceneGraph();
        EndToEnd::SetUp();
        window_ = startPlaying(program_, options());
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { stopPlaying(program_); }

    QQuickItem* root() const { return window_->contentItem(); }
    QQuickItem* item(const QString& name) const { return findItem(root(), name); }
    services::MediaPlayer& player() const { return app::sl().get<services::MediaPlayer>(); }
    // The video ids of the queue, in order.
    QStringList queueIds() const {
        QStringList ids;
        for (const AudioSourcePtr& source : player().player().queue()) {
            ids << (source->tag() ? source->tag()->id : u"-"_s);
        }
        return ids;
    }
    QStringList rowTitles() const {
        QStringList titles;
        for (int row = 0;; ++row) {
            QQuickItem* tile = item(u"queueRow%1"_s.arg(row));
            if (tile == nullptr) {
                return titles;
            }
            titles << tile->property("title").toString();
        }
    }
    // The queue entry's song: the played one's map with another id and title.
    void queueSong(const QString& videoId, const QString& title) {
        Map song = player().currentSongNotifier.value()->extras.toMap().deepCopy();
        song.insert(u"videoId"_s, videoId);
        song.insert(u"title"_s, title);
        test::run(player().addToQueue(song), 10s);
    }
    bool sameOrderInMpv() const {
        auto* audio = dynamic_cast<AudioPlayer*>(&player().player());
        if (audio == nullptr) {
            return false;
        }
        QStringList expected;
        for (int i = 0; i < int(player().player().queue().size()); ++i) {
            expected << audio->addressOf(i);
        }
        return audio->mpvPlaylist() == expected;
    }
    void resize(int width, int height = 800) { resizeAndSettle(window_, width, height); }
    void openDrawer() {
        QQuickItem* button = item(u"nowPlayingQueue"_s);
        ASSERT_NE(button, nullptr);
        click(window_, button);
        ASSERT_TRUE(test::runUntil([&] { return item(u"queueRow0"_s) != nullptr; }, 5s)) << "the drawer shows no rows";
        ASSERT_TRUE(test::runUntil([&] { return drawerOpen(); }, 5s)) << "the drawer did not slide in";
        test::runUntil([] { return false; }, 300ms);
    }
    void closeDrawer() {
        QTest::keyClick(window_, Qt::Key_Escape);
        EXPECT_TRUE(drawerClosed()) << "Escape left the drawer open";
    }
    // Runs the loop until the drawer has slid out and its list has gone,
    // with the page still there under it and the focus back on the queue
    // button; false when it did not within five seconds.
    bool drawerClosed() {
        const bool gone = test::runUntil(
            [&] { return item(u"queueList"_s) == nullptr && item(u"queueDrawerPanel"_s) == nullptr; }, 5s);
        EXPECT_TRUE(app::Router::instance().playerOpen()) << "the now-playing page closed with the drawer";
        EXPECT_TRUE(test::runUntil([&] { return window_->activeFocusItem() == item(u"nowPlayingQueue"_s); }, 5s))
            << "the focus did not go back to the queue button";
        return gone;
    }
    // Whether the drawer is in, whole, at the window's end side.
    bool drawerOpen() const {
        QQuickItem* panel = item(u"queueDrawerPanel"_s);
        if (panel == nullptr || item(u"queueList"_s) == nullptr) {
            return false;
        }
        const QRectF rect = sceneRectOf(panel);
        // The start side of a right-to-left window is its left.
        const bool onTheLeft = rect.center().x() < window_->width() / 2.0;
        return onTheLeft ? std::abs(rect.left()) < 1 : std::abs(rect.right() - window_->width()) < 1;
    }
    void checkClosing();
    void checkPanelHidesThePage(const QString& shot);
    // A mouse swipe over the row from its end towards its start.
    void swipe(QQuickItem* row) {
        const QRectF rect = sceneRectOf(row);
        const QPoint from(int(rect.right() - 80), int(rect.center().y()));
        QTest::mousePress(window_, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(window_, from - QPoint(step * int(rect.width() * 0.06), 0), 10);
        }
        QTest::mouseRelease(window_, Qt::LeftButton, {}, from - QPoint(int(rect.width() * 0.72), 0), 10);
    }

    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

// Every way out of the drawer, at each width: Escape, a press on the page
// beside it (the page's own close chevron among them, which only closes the
// drawer), its close button, Tab into it and Escape, Alt+Left, and Escape
// after a resize. Each leaves the page open with the focus on the queue
// button, ready to open the drawer again.
void Queue::checkClosing() {
    QQuickItem* chevron = item(u"nowPlayingClose"_s);
    ASSERT_NE(chevron, nullptr);
    for (const int width : {1280, 700, 420}) {
        SCOPED_TRACE(width);
        resize(width);
        const QPoint beside(10, window_->height() / 2);
        const struct {
            const char* name;
            std::function<void()> close;
        } ways[] = {
            {"Escape", [&] { QTest::keyClick(window_, Qt::Key_Escape); }},
            {"a press beside it", [&] { QTest::mouseClick(window_, Qt::LeftButton, {}, beside); }},
            {"a press on the page's chevron",
             [&] { QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(chevron)); }},
            {"its close button", [&] { click(window_, item(u"queueDrawerClose"_s)); }},
            {"Tab into it, then Escape",
             [&] {
                 QTest::keyClick(window_, Qt::Key_Tab);
                 QTest::keyClick(window_, Qt::Key_Tab);
                 QQuickItem* focus = window_->activeFocusItem();
                 EXPECT_NE(focus, nullptr);
                 QQuickItem* panel = item(u"queueDrawerPanel"_s);
                 EXPECT_TRUE(focus != nullptr && panel != nullptr && panel->parentItem()->isAncestorOf(focus))
                     << "Tab left the drawer";
                 QTest::keyClick(window_, Qt::Key_Escape);
             }},
            {"Alt+Left", [&] { QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier); }},
            {"a resize, then Escape",
             [&] {
                 resize(width == 420 ? 700 : 420);
                 EXPECT_TRUE(drawerOpen()) << "a resize moved the drawer away from the edge";
                 QTest::keyClick(window_, Qt::Key_Escape);
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            resize(width);
            openDrawer();
            ASSERT_TRUE(drawerOpen());
            way.close();
            EXPECT_TRUE(drawerClosed()) << "the drawer stayed open";
        }
    }
    resize(1280);
}

// The drawer's panel over the narrow page, where the page's controls lie
// under it: on the software scene graph the panel is the page colour, one
// flat colour wherever no row is drawn; where shader effects draw, the
// page under it shows only blurred, no sharp edge of its texts or icons.
void Queue::checkPanelHidesThePage(const QString& shot) {
    resize(420);
    openDrawer();
    screenshot(window_, sceneGraphShot(shot));
    const QImage image = window_->grabWindow().convertToFormat(QImage::Format_RGB32);
    QQuickItem* list = item(u"queueList"_s);
    ASSERT_NE(list, nullptr);
    const QRectF drawer = sceneRectOf(list);
    // Below the rows (the queue holds one song) to the drawer's bottom.
    const qreal scale = image.width() / qreal(window_->width());
    const QRect under = QRectF(drawer.left() + 4, drawer.top() + kRowHeight + 8, drawer.width() - 8,
                               drawer.bottom() - drawer.top() - kRowHeight - 16)
                            .toAlignedRect();
    int sharpest = 0;
    QColor first;
    bool flat = true;
    for (int y = int(under.top() * scale); y < int(under.bottom() * scale) - 1; ++y) {
        for (int x = int(under.left() * scale); x < int(under.right() * scale) - 1; ++x) {
            const QRgb here = image.pixel(x, y);
            for (const QRgb next : {image.pixel(x + 1, y), image.pixel(x, y + 1)}) {
                sharpest = std::max({sharpest, std::abs(qRed(here) - qRed(next)), std::abs(qGreen(here) - qGreen(next)),
                                     std::abs(qBlue(here) - qBlue(next))});
            }
            if (!first.isValid()) {
                first = QColor(here);
            }
            flat = flat && QColor(here) == first;
        }
    }
    if (onSoftwareSceneGraph()) {
        EXPECT_TRUE(flat) << "the page shows through the drawer";
        EXPECT_EQ(first, QColor(Qt::black)) << first.name().toStdString();
    } else {
        EXPECT_LT(sharpest, 40) << "an edge of the page shows sharp through the drawer";
    }
    closeDrawer();
    resize(1280);
}

TEST_F(Queue, TheQueueDrawerThroughTheWindow) {
    ASSERT_TRUE(openNowPlaying(window_));
    player().player().pause();
    {
        SCOPED_TRACE("every way out of the drawer");
        checkClosing();
    }
    {
        SCOPED_TRACE("the panel hides the page under it");
        checkPanelHidesThePage(u"e2e-queue-over-page-dark-420"_s);
    }

    // Five entries, the tone twice.
    queueSong(u"songNumberB"_s, u"Song B"_s);
    queueSong(u"songNumberC"_s, u"Song C"_s);
    queueSong(kVideoId, kTitle);
    queueSong(u"songNumberD"_s, u"Song D"_s);
    ASSERT_EQ(queueIds(), (QStringList{kVideoId, u"songNumberB"_s, u"songNumberC"_s, kVideoId, u"songNumberD"_s}));
    openDrawer();
    EXPECT_EQ(rowTitles(), (QStringList{kTitle, u"Song B"_s, u"Song C"_s, kTitle, u"Song D"_s}));
    QQuickItem* drawer = item(u"queueList"_s);
    ASSERT_NE(drawer, nullptr);
    // 1280 wide: 400 - 50.
    EXPECT_NEAR(drawer->width(), 350, 2);
    EXPECT_NE(findItem(item(u"queueRow0"_s), u"queueCurrentVeil"_s), nullptr);
    EXPECT_EQ(findItem(item(u"queueRow3"_s), u"queueCurrentVeil"_s), nullptr);
    screenshot(window_, sceneGraphShot(u"e2e-queue-dark-1280"_s));

    {
        SCOPED_TRACE("a swipe removes the swiped entry");
        swipe(item(u"queueRow2"_s));
        EXPECT_TRUE(test::runUntil([&] { return queueIds().size() == 4; }, 5s));
        EXPECT_EQ(queueIds(), (QStringList{kVideoId, u"songNumberB"_s, kVideoId, u"songNumberD"_s}));
        EXPECT_TRUE(test::runUntil(
            [&] {
                return rowTitles() == QStringList{kTitle, u"Song B"_s, kTitle, u"Song D"_s};
            },
            5s));
        EXPECT_TRUE(test::runUntil([&] { return sameOrderInMpv(); }, 5s)) << "libmpv's playlist does not follow";
    }
    // The queue as the drag leaves it.
    QStringList expectedIds;
    QStringList expectedTitles;
    {
        SCOPED_TRACE("a drag by the grip reorders");
        // The first row dragged by its grip down into the third.
        QQuickItem* grip = findItem(item(u"queueRow0"_s), u"queueGrip"_s);
        QQuickItem* third = item(u"queueRow2"_s);
        ASSERT_NE(grip, nullptr);
        ASSERT_NE(third, nullptr);
        const QPoint from = sceneRectOf(grip).center().toPoint();
        const QPoint to(from.x(), int(sceneRectOf(third).center().y() + sceneRectOf(third).height() * 0.2));
        QTest::mousePress(window_, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 20; ++step) {
            QTest::mouseMove(window_, from + (to - from) * step / 20, 10);
        }
        // The drop position the list shows under the pointer, past the
        // second row; the row lands where the drop rule puts it.
        QQuickItem* list = item(u"queueList"_s);
        const int drop = list->property("drop").toInt();
        EXPECT_GE(drop, 2) << "pointer at " << list->property("dragPointer").toDouble();
        QTest::mouseRelease(window_, Qt::LeftButton, {}, to, 10);
        expectedIds = {kVideoId, u"songNumberB"_s, kVideoId, u"songNumberD"_s};
        expectedTitles = {kTitle, u"Song B"_s, kTitle, u"Song D"_s};
        const int target = std::clamp(drop > 0 ? drop - 1 : drop, 0, 3);
        expectedIds.move(0, target);
        expectedTitles.move(0, target);
        EXPECT_TRUE(test::runUntil([&] { return queueIds() == expectedIds; }, 5s))
            << queueIds().join(u' ').toStdString() << " after a drop at " << drop;
        EXPECT_TRUE(test::runUntil([&] { return sameOrderInMpv(); }, 5s)) << "libmpv's playlist does not follow";
        EXPECT_TRUE(test::runUntil([&] { return rowTitles() == expectedTitles; }, 5s));
    }
    {
        SCOPED_TRACE("two swipes ending in one pass");
        QQuickItem* first = item(u"queueRow0"_s);
        QQuickItem* last = item(u"queueRow3"_s);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        // Both rows let go in the same pass: their removals run back to
        // back, before the queue streams have delivered either.
        QMetaObject::invokeMethod(first, "dismiss");
        QMetaObject::invokeMethod(last, "dismiss");
        EXPECT_TRUE(test::runUntil([&] { return queueIds().size() == 2; }, 5s));
        EXPECT_EQ(queueIds(), (QStringList{expectedIds[1], expectedIds[2]}));
        EXPECT_TRUE(test::runUntil(
            [&] {
                return rowTitles() == QStringList{expectedTitles[1], expectedTitles[2]};
            },
            5s));
    }
    {
        SCOPED_TRACE("a tap plays the entry");
        const QString second = player().player().queue().at(1)->identity();
        click(window_, item(u"queueRow1"_s), 0.4);
        EXPECT_TRUE(test::runUntil([&] { return player().player().currentIndex() == 1; }, 5s));
        EXPECT_EQ(player().player().queue().at(1)->identity(), second);
        EXPECT_TRUE(
            test::runUntil([&] { return findItem(item(u"queueRow1"_s), u"queueCurrentVeil"_s) != nullptr; }, 5s));
        player().player().pause();
    }

    // The drawer at other widths, in the light theme and in Urdu.
    closeDrawer();
    for (const int width : {700, 420}) {
        resize(width);
        openDrawer();
        EXPECT_NEAR(item(u"queueList"_s)->width(), std::min(width, 400) - 50, 2);
        screenshot(window_, sceneGraphShot(u"e2e-queue-dark-%1"_s.arg(width)));
        closeDrawer();
    }
    test::run(app::sl().get<services::SettingsManager>().setSettings(Map{{u"THEME_MODE"_s, 1}}), 10s);
    for (const int width : {1280, 420}) {
        resize(width);
        openDrawer();
        screenshot(window_, sceneGraphShot(u"e2e-queue-light-%1"_s.arg(width)));
        closeDrawer();
    }
    resize(1280);
    l10n::applyInterfaceLanguage(u"ur"_s);
    openDrawer();
    // The end side of a right-to-left window is its left.
    EXPECT_LT(sceneRectOf(item(u"queueList"_s)).center().x(), window_->width() / 2);
    screenshot(window_, sceneGraphShot(u"e2e-queue-urdu-1280"_s));
    closeDrawer();
}

}  // namespace
}  // namespace tunora::e2e
