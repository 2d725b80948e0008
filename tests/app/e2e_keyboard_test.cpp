// The window driven by the keyboard alone, as a user without a mouse does:
// Tab reaches the song rows and the transport controls in reading order and
// shows where the focus is, Enter plays the focused row, the Menu key and
// Shift+F10 open the focused row's option window (drawn opaque where no
// blur is drawn), Escape closes the open option window and the now-playing
// page, and Enter in the create-playlist window's field creates the
// playlist.
//
// Screenshots of the focused row in both themes are written into the folder
// named by TUNORA_E2E_SCREENSHOTS.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "services/library/library_service.h"
#include "services/media_player/media_player.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

QString focusName(QQuickWindow* window) {
    const QQuickItem* item = window->activeFocusItem();
    return item != nullptr ? item->objectName() : QString();
}

// Presses Tab until the focused item is called `name`, at most `limit`
// times; the names met on the way, in order.
QStringList tabTo(QQuickWindow* window, const QString& name, int limit = 40) {
    QStringList met;
    for (int i = 0; i < limit && focusName(window) != name; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        met.append(focusName(window));
    }
    return met;
}

// The focus ring a control draws while the keyboard's focus is on it: a
// child of its own, or the item of a loader of its own that makes the ring
// only while the control holds the focus.
bool showsFocusRing(QQuickItem* control) {
    for (QQuickItem* child : control->childItems()) {
        if (child->objectName() == u"focusRing"_s && child->isVisible()) {
            return true;
        }
        if (!child->inherits("QQuickLoader")) {
            continue;
        }
        for (QQuickItem* loaded : child->childItems()) {
            if (loaded->objectName() == u"focusRing"_s && loaded->isVisible()) {
                return true;
            }
        }
    }
    return false;
}

// The window's pixels along the inner side of `panel`'s start edge, top to
// bottom (its corners left out).
std::vector<QColor> alongItsEdge(QQuickWindow* window, QQuickItem* panel) {
    const QImage frame = window->grabWindow();
    const QRectF area = sceneRectOf(panel);
    const qreal ratio = frame.devicePixelRatio();
    const int x = int((area.left() + 6) * ratio);
    std::vector<QColor> pixels;
    for (int y = int((area.top() + 24) * ratio); y < int((area.bottom() - 24) * ratio); y += 2) {
        pixels.push_back(frame.pixelColor(x, y));
    }
    return pixels;
}

// Whether the panel looks the same over a light page as over a dark one:
// nothing of what lies behind it shows through. (Its glass is dark in both
// themes.)
bool opaqueOverAnyPage(QQuickWindow* window, QQuickItem* panel) {
    const std::vector<QColor> overLight = alongItsEdge(window, panel);
    setDarkPlatform(true);
    test::runUntil([] { return false; }, 500ms);
    const std::vector<QColor> overDark = alongItsEdge(window, panel);
    setDarkPlatform(false);
    test::runUntil([] { return false; }, 500ms);
    for (std::size_t i = 0; i < overLight.size() && i < overDark.size(); ++i) {
        const QColor& a = overLight[i];
        const QColor& b = overDark[i];
        if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
            std::abs(a.blue() - b.blue()) > 2) {
            ADD_FAILURE() << "the panel shows " << a.name().toStdString() << " over the light page and "
                          << b.name().toStdString() << " over the dark one, " << 2 * i + 24 << " below its top";
            return false;
        }
    }
    return !overLight.empty() && overLight.size() == overDark.size();
}

// The program's registry lives once per process: one run of the real
// program takes the whole road, step by step.
TEST_F(EndToEnd, TheKeyboardAloneReachesShowsAndActivatesEveryStepOfTheRoad) {
    // The scene graph of a machine without a GPU, as the program chooses.
    chooseSceneGraph();
    app::ProgramHandle program;
    QQuickWindow* window = startAndSearch(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    auto& router = app::Router::instance();

    QQuickItem* row = findItem(root, u"songTile"_s);
    ASSERT_TRUE(waitForRest(window, row)) << "the results page did not come to rest";

    // Escape closes the song window (opened by a right click); Tab moves
    // inside it and shows where it is.
    {
        SCOPED_TRACE("Escape closes the song window");
        QTest::mouseClick(window, Qt::RightButton, {}, centreOf(row, 0.3));
        QQuickItem* share = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (share = findItem(root, u"shareRow"_s)) != nullptr; }, 5s))
            << "no song window";
        const QStringList met = tabTo(window, u"shareRow"_s);
        EXPECT_EQ(focusName(window), u"shareRow"_s) << "Tab met " << met.join(u", "_s).toStdString();
        EXPECT_TRUE(showsFocusRing(share));
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"shareRow"_s) == nullptr; }, 5s))
            << "Escape did not close the song window";
        // By its close button otherwise, so that the road goes on.
        if (QQuickItem* close = findItem(root, u"windowClose"_s)) {
            click(window, close);
            ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"shareRow"_s) == nullptr; }, 5s));
        }
        EXPECT_EQ(router.location(), u"/search"_s);
    }

    // Enter in the create-playlist window's field creates the playlist:
    // song window, Add To Playlist, Create Playlist, each by a click.
    {
        SCOPED_TRACE("Enter creates the playlist");
        auto& library = app::sl().get<services::LibraryService>();
        ASSERT_TRUE(library.userPlaylists().isEmpty());
        QTest::mouseClick(window, Qt::RightButton, {}, centreOf(row, 0.3));
        QQuickItem* add = nullptr;
        ASSERT_TRUE(test::runUntil(
            [&] {
                add = findItem(root, QString(),
                               [](QQuickItem* item) { return item->property("label") == u"Add To Playlist"_s; });
                return add != nullptr;
            },
            5s))
            << "no song window";
        click(window, add);
        QQuickItem* create = nullptr;
        ASSERT_TRUE(
            test::runUntil([&] { return (create = findItem(root, u"createPlaylistButton"_s)) != nullptr; }, 5s));
        click(window, create);
        QQuickItem* name = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (name = findItem(root, u"playlistNameField"_s)) != nullptr; }, 5s));
        ASSERT_TRUE(test::runUntil([&] { return name->hasActiveFocus(); }, 3s)) << "the name's field has no focus";
        typeText(window, u"Night Drive"_s);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(test::runUntil([&] { return !library.userPlaylists().isEmpty(); }, 5s))
            << "Enter created no playlist";
        EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"playlistNameField"_s) == nullptr; }, 5s))
            << "the window stayed open";
        if (QQuickItem* close = findItem(root, u"windowClose"_s)) {
            click(window, close);
            ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"playlistNameField"_s) == nullptr; }, 5s));
        }
        const Map playlists = library.userPlaylists();
        ASSERT_EQ(playlists.size(), 1);
        EXPECT_EQ(playlists[playlists.keys().front()][u"title"_s].toText(), u"Night Drive"_s);
    }

    // Tab reaches the song row, which shows where the focus is in both
    // themes; a click gives no row the focus and shows no ring.
    {
        SCOPED_TRACE("Tab to the song row");
        // On the way, the section's "Show all" button wears the ring too.
        tabTo(window, u"moreButton"_s);
        QQuickItem* more = window->activeFocusItem();
        ASSERT_EQ(focusName(window), u"moreButton"_s);
        EXPECT_TRUE(showsFocusRing(more));
        screenshot(window, u"e2e-keyboard-focused-button-light"_s);
        const QStringList met = tabTo(window, u"songTile"_s);
        ASSERT_EQ(window->activeFocusItem(), row) << "Tab met " << met.join(u", "_s).toStdString();
        EXPECT_TRUE(showsFocusRing(row)) << "the focused row shows no focus";
        EXPECT_TRUE(waitForRest(window, row));
        screenshot(window, u"e2e-keyboard-focused-row-light"_s);
        setDarkPlatform(true);
        EXPECT_TRUE(test::runUntil([&] { return showsFocusRing(row) && row->hasActiveFocus(); }, 2s));
        screenshot(window, u"e2e-keyboard-focused-row-dark"_s);
        setDarkPlatform(false);
    }

    // The Menu key and Shift+F10 on the focused song row open its option
    // window, as a right click does; Escape closes it and the focus comes
    // back to the row, with its ring.
    {
        SCOPED_TRACE("the Menu key on a song row");
        struct Key {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        for (const Key& key :
             {Key{"Menu", Qt::Key_Menu, Qt::NoModifier}, Key{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}}) {
            SCOPED_TRACE(key.name);
            tabTo(window, u"songTile"_s);
            ASSERT_EQ(window->activeFocusItem(), row);
            QTest::keyClick(window, key.key, key.modifiers);
            QQuickItem* share = nullptr;
            ASSERT_TRUE(test::runUntil([&] { return (share = findItem(root, u"shareRow"_s)) != nullptr; }, 5s))
                << "no song window";
            QQuickItem* panel = findItem(root, u"glassPanel"_s);
            ASSERT_NE(panel, nullptr);
            // Once its opening has run: the window at its full size.
            QQuickItem* frame = panel->parentItem()->parentItem();
            ASSERT_TRUE(test::runUntil([&] { return frame->scale() == 1 && frame->opacity() == 1; }, 3s));
            EXPECT_EQ(router.location(), u"/search"_s);
            if (onSoftwareSceneGraph()) {
                // No blur here: the page's rows must not show through.
                EXPECT_TRUE(opaqueOverAnyPage(window, panel));
            }
            screenshot(window, sceneGraphShot(u"e2e-keyboard-row-options-"_s + QString::fromUtf8(key.name)));
            if (key.key == Qt::Key_Menu) {
                // Narrow and dark, where the page's text would show most.
                setDarkPlatform(true);
                resizeAndSettle(window, 420);
                screenshot(window, sceneGraphShot(u"e2e-keyboard-row-options-dark-420"_s));
                setDarkPlatform(false);
                resizeAndSettle(window, 1280);
            }
            QTest::keyClick(window, Qt::Key_Escape);
            EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"shareRow"_s) == nullptr; }, 5s))
                << "Escape did not close the song window";
            EXPECT_TRUE(test::runUntil([&] { return window->activeFocusItem() == row; }, 2s))
                << "the focus went to " << focusName(window).toStdString();
            EXPECT_TRUE(showsFocusRing(row)) << "the focus came back without its ring";
        }
    }

    // Enter on the focused song row plays it.
    {
        SCOPED_TRACE("Enter plays the row");
        const QStringList met = tabTo(window, u"songTile"_s);
        ASSERT_EQ(window->activeFocusItem(), row) << "Tab met " << met.join(u", "_s).toStdString();
        ASSERT_EQ(video_.playerRequests(), 0);
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(test::runUntil([&] { return video_.playerRequests() > 0; }, 20s)) << "Enter did not play the row";
        ASSERT_TRUE(waitForText(root, u"miniPlayerTitle"_s, kTitle));
        // The play button takes no focus while the song loads.
        auto& player = app::sl().get<services::MediaPlayer>();
        ASSERT_TRUE(test::runUntil([&] { return player.buttonState.value() == services::ButtonState::playing; }, 20s));
    }

    // On from the row, Tab reaches the mini player's pill, then its
    // buttons as they read.
    {
        SCOPED_TRACE("Tab to the transport controls");
        const QStringList met = tabTo(window, u"miniPlayerNext"_s);
        const QStringList wanted{u"miniPlayerOpen"_s, u"miniPlayerPrevious"_s, u"miniPlayerPlayPause"_s,
                                 u"miniPlayerNext"_s};
        QStringList transport;
        for (const QString& name : met) {
            if (wanted.contains(name)) {
                transport.append(name);
            }
        }
        EXPECT_EQ(transport, wanted) << "Tab met " << met.join(u", "_s).toStdString();
    }

    // Enter on the pill opens the now-playing page, where Tab runs through
    // its controls in reading order and never into the shell beneath;
    // Escape closes it and gives the focus back to the pill.
    {
        SCOPED_TRACE("the now-playing page");
        tabTo(window, u"miniPlayerOpen"_s);
        ASSERT_EQ(focusName(window), u"miniPlayerOpen"_s);
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitForText(root, u"nowPlayingTitle"_s, kTitle)) << "Enter did not open the now-playing page";
        QQuickItem* layer = findItem(root, u"playerLayer"_s);
        ASSERT_TRUE(test::runUntil([&] { return layer->y() == 0; }, 5s));
        QStringList page;
        for (int i = 0; i < 24; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* focus = window->activeFocusItem();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(layer->isAncestorOf(focus))
                << "Tab left the now-playing page for " << focus->objectName().toStdString();
            if (!focus->objectName().isEmpty() && !page.contains(focus->objectName())) {
                page.append(focus->objectName());
            }
        }
        const QStringList controls{
            u"nowPlayingClose"_s, u"nowPlayingQueue"_s, u"nowPlayingFavourite"_s, u"nowPlayingMore"_s, u"seekBar"_s,
            u"shuffleButton"_s,   u"previousButton"_s,  u"playPauseButton"_s,     u"nextButton"_s,     u"loopButton"_s};
        EXPECT_EQ(page, controls);

        // The seek bar shows the focus as the buttons do.
        tabTo(window, u"seekBar"_s);
        ASSERT_EQ(focusName(window), u"seekBar"_s);
        EXPECT_TRUE(showsFocusRing(window->activeFocusItem()));
        screenshot(window, u"e2e-keyboard-now-playing-seek-bar"_s);

        // The focused seek bar's keys move the playback: Right 5 s on,
        // Left back again, End to the song's end, Home to its start.
        {
            services::MediaPlayer& player = app::sl().get<services::MediaPlayer>();
            player.player().pause();
            const auto position = [&] { return player.player().position().count(); };
            // Both the player and the bar it shows have to be there: the
            // next press steps from the position the bar shows, and a report
            // sent before the seek can still reach the bar after it.
            QQuickItem* bar = window->activeFocusItem();
            const auto near = [&](qint64 aim) {
                return test::runUntil(
                    [&] {
                        return std::abs(position() - aim) < 1000 &&
                               std::abs(bar->property("value").toDouble() - double(aim)) < 1000;
                    },
                    5s);
            };
            QTest::keyClick(window, Qt::Key_Home);
            ASSERT_TRUE(near(0)) << "Home left the song at " << position();
            QTest::keyClick(window, Qt::Key_Right);
            EXPECT_TRUE(near(5000)) << "Right left the song at " << position();
            QTest::keyClick(window, Qt::Key_Right);
            EXPECT_TRUE(near(10000)) << "Right left the song at " << position();
            QTest::keyClick(window, Qt::Key_Left);
            EXPECT_TRUE(near(5000)) << "Left left the song at " << position();
            QTest::keyClick(window, Qt::Key_PageUp);
            EXPECT_TRUE(near(5000 + qint64(kToneSeconds * 100))) << "Page Up left the song at " << position();
            QTest::keyClick(window, Qt::Key_Home);
            EXPECT_TRUE(near(0)) << "Home left the song at " << position();
            EXPECT_EQ(focusName(window), u"seekBar"_s);
        }

        // Escape closes the topmost thing open over the page (the item
        // `gone` goes with it) and only that: the page stays, and the focus,
        // with its ring, is back on `button`.
        const auto escapeBackTo = [&](const QString& gone, const QString& button) {
            QTest::keyClick(window, Qt::Key_Escape);
            EXPECT_TRUE(test::runUntil([&] { return findItem(root, gone) == nullptr; }, 5s))
                << "Escape did not close what holds " << gone.toStdString();
            EXPECT_TRUE(router.playerOpen()) << "Escape closed the page under " << gone.toStdString();
            EXPECT_TRUE(test::runUntil([&] { return focusName(window) == button; }, 2s))
                << "the focus went to " << focusName(window).toStdString();
            EXPECT_TRUE(showsFocusRing(window->activeFocusItem())) << "the focus came back without its ring";
        };

        // Enter on the queue button opens the drawer; Escape closes it and
        // the focus, with its ring, is back on the button.
        tabTo(window, u"nowPlayingQueue"_s);
        ASSERT_EQ(focusName(window), u"nowPlayingQueue"_s);
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"queueList"_s) != nullptr; }, 5s))
            << "Enter did not open the queue drawer";
        escapeBackTo(u"queueDrawerPanel"_s, u"nowPlayingQueue"_s);

        // Enter on the more button opens the options popup above the page;
        // Escape closes the topmost first: the popup, and the page stays.
        tabTo(window, u"nowPlayingMore"_s);
        ASSERT_EQ(focusName(window), u"nowPlayingMore"_s);
        screenshot(window, u"e2e-keyboard-now-playing-more"_s);
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"popupShare"_s) != nullptr; }, 5s))
            << "Enter did not open the options popup";
        const QStringList rows = tabTo(window, u"popupShare"_s);
        EXPECT_EQ(focusName(window), u"popupShare"_s) << "Tab met " << rows.join(u", "_s).toStdString();
        escapeBackTo(u"popupShare"_s, u"nowPlayingMore"_s);

        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(test::runUntil([&] { return !router.playerOpen(); }, 2s))
            << "Escape did not close the now-playing page";
        EXPECT_TRUE(test::runUntil([&] { return layer->y() >= layer->height(); }, 5s));
        EXPECT_TRUE(test::runUntil([&] { return focusName(window) == u"miniPlayerOpen"_s; }, 2s))
            << "the focus went to " << focusName(window).toStdString();
        EXPECT_TRUE(showsFocusRing(window->activeFocusItem())) << "the focus came back without its ring";
    }
    app::sl().get<services::MediaPlayer>().player().pause();
}

}  // namespace
}  // namespace tunora::e2e
