// The saved pages as a user drives them through the real window against a
// real store in a temporary folder: a song favourited in the song window
// from the search results; the favourites page by its route, in key order,
// "Play All", a swipe with the mouse and the confirm sheet (No keeps, Yes
// removes and persists, a Yes after the page went removes nothing), and
// with none a text under the header saying so; the
// history newest first, a played song moving to the top without moving the
// list, "No History Found"; a playlist of the user's with its rows, a swipe
// that removes one ("Removed from Playlist") and "Playlist not available"
// once the record goes; and pages opened and closed twenty times leaving no
// listener behind.
//
// Screenshots of each page at 1280, 700 and 420 wide, dark, and in Urdu are
// written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/views/value_variant.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

larder::Box& boxNamed(const QString& name) { return *larder::Larder().box(name); }

// The title of the row's song, as its tile holds it from the row's roles.
QString titleOf(QQuickItem* tile) { return tile->property("title").toString(); }

// The title of the list model's first row.
QString firstTitle(QQuickItem* view) {
    const auto* model = qobject_cast<QAbstractItemModel*>(view->property("model").value<QObject*>());
    if (model == nullptr || model->rowCount() == 0) {
        return {};
    }
    return model->data(model->index(0, 0), model->roleNames().key("title")).toString();
}

class SavedPagesEndToEnd : public EndToEnd {
  protected:
    void start() {
        window_ = startAndSearch(program_);
        ASSERT_NE(window_, nullptr);
        root_ = window_->contentItem();
    }
    void openRoute(const QString& location, const Value& extra = Value()) {
        app::Router::instance().goBranch(kSavedBranch);
        app::Router::instance().push(location, app::toVariant(extra));
        ASSERT_TRUE(settled());
    }
    void back() {
        app::Router::instance().pop();
        ASSERT_TRUE(settled());
    }
    bool settled() { return branchSettled(root_, kSavedBranch); }
    void askRemove(const QString& title) { e2e::askRemove(window_, title); }
    void answerSheet(bool yes) { e2e::answerSheet(window_, yes); }
    QQuickItem* list() { return findItem(root_, u"storedSongsList"_s); }
    // The page at 1280, 700 and 420 wide, then dark, then in Urdu.
    void screenshots(const QString& name) {
        for (const int width : {1280, 700, 420}) {
            window_->resize(width, 800);
            test::runUntil([] { return false; }, 300ms);
            screenshot(window_, u"e2e-saved-"_s + name + u"-"_s + QString::number(width));
        }
        window_->resize(1280, 800);
        setDarkTheme(true);
        screenshot(window_, u"e2e-saved-"_s + name + u"-dark"_s);
        setDarkTheme(false);
    }

    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* root_ = nullptr;
};

Value json(const char* text) { return parseJson(QByteArrayView(text)); }

TEST_F(SavedPagesEndToEnd, FavouritesHistoryAndAPlaylistOfTheUsers) {
    ASSERT_NO_FATAL_FAILURE(start());
    larder::Box& favourites = boxNamed(u"FAVOURITES"_s);
    larder::Box& history = boxNamed(u"SONG_HISTORY"_s);

    // A song favourited from the search results' song window.
    {
        SCOPED_TRACE("favourite from the song window");
        QQuickItem* row = findItem(root_, u"songTile"_s);
        ASSERT_TRUE(waitForRest(window_, row));
        QTest::mouseClick(window_, Qt::RightButton, {}, centreOf(row, 0.3));
        QQuickItem* add = nullptr;
        ASSERT_TRUE(test::runUntil([&] {
            return (add = findByProperty(root_, "label", u"Add To Favourites"_s)) != nullptr;
        })) << "no song window with its favourite row";
        click(window_, add);
        ASSERT_TRUE(test::runUntil([&] { return favourites.containsKey(kVideoId); }));
    }
    // Two more favourites, one sorting before and one after the song.
    test::run(favourites.put(u"aaa"_s, json(R"({"videoId":"aaa","title":"Alpha first"})")));
    test::run(favourites.put(u"zzz"_s, json(R"({"videoId":"zzz","title":"Zulu <b>last</b>"})")));

    {
        SCOPED_TRACE("the favourites page");
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; })) << "the favourites show no rows";
        EXPECT_EQ(swipeRowTitles(root_), (QStringList{u"Alpha first"_s, kTitle, u"Zulu <b>last</b>"_s}));
        EXPECT_TRUE(waitForText(root_, u"playlistCount"_s, u"3 Songs"_s));
        // A new favourite takes its sorted place.
        test::run(favourites.put(u"mmm"_s, json(R"({"videoId":"mmm","title":"Mike middle"})")));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 4; }));
        EXPECT_EQ(swipeRowTitles(root_).at(1), u"Mike middle"_s);
        ASSERT_NO_FATAL_FAILURE(screenshots(u"favourites"_s));

        // No keeps the row; Yes removes it, and the store keeps the removal.
        ASSERT_NO_FATAL_FAILURE(askRemove(u"Mike middle"_s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(false));
        EXPECT_TRUE(favourites.containsKey(u"mmm"_s));
        ASSERT_NO_FATAL_FAILURE(askRemove(u"Mike middle"_s));
        screenshot(window_, u"e2e-saved-favourites-confirm"_s);
        ASSERT_NO_FATAL_FAILURE(answerSheet(true));
        ASSERT_TRUE(test::runUntil([&] { return !favourites.containsKey(u"mmm"_s); }));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }));

        // The page goes while the sheet is open: a Yes removes nothing.
        ASSERT_NO_FATAL_FAILURE(askRemove(u"Alpha first"_s));
        app::Router::instance().pop();
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"favouritesPage"_s) == nullptr; }, 5s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(true));
        test::runUntil([] { return false; }, 300ms);
        EXPECT_TRUE(favourites.containsKey(u"aaa"_s));

        // With the keyboard: Tab reaches a row, Delete asks, Escape keeps
        // the song; Alt+Left goes back.
        {
            ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
            ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }));
            QQuickItem* tile = nullptr;
            for (int tab = 0; tab < 12 && tile == nullptr; ++tab) {
                QTest::keyClick(window_, Qt::Key_Tab);
                QQuickItem* focused = window_->activeFocusItem();
                if (focused != nullptr && focused->objectName() == u"libraryTile"_s) {
                    tile = focused;
                }
            }
            ASSERT_NE(tile, nullptr) << "Tab reaches no row";
            const QString title = titleOf(tile);
            QTest::keyClick(window_, Qt::Key_Delete);
            ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"confirmDone"_s) != nullptr; }, 3s))
                << "Delete asks nothing";
            QTest::keyClick(window_, Qt::Key_Escape);
            ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"confirmDone"_s) == nullptr; }, 3s));
            test::runUntil([] { return false; }, 300ms);
            EXPECT_EQ(swipeRowTitles(root_).count(title), 1);
            QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
            ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"favouritesPage"_s) == nullptr; }, 5s))
                << "Alt+Left does not go back";
            ASSERT_TRUE(settled());
        }

        // "Play All" plays the list from its first song.
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
        test::run(favourites.remove(u"aaa"_s));
        test::run(favourites.remove(u"zzz"_s));
        ASSERT_TRUE(waitForText(root_, u"playlistCount"_s, u"1 Song"_s));
        QQuickItem* playAll = findItem(root_, u"playAllButton"_s);
        ASSERT_NE(playAll, nullptr);

        // Focused by the keyboard, the white button of the dark theme looks
        // otherwise than at rest, not only by a ring of its own white.
        {
            SCOPED_TRACE("the focused Play All, dark");
            setDarkTheme(true);
            ASSERT_TRUE(waitForRest(window_, playAll));
            test::runUntil([] { return false; }, 300ms);
            const QPoint inside = playAll->mapToScene(QPointF(6, playAll->height() / 2)).toPoint();
            const QColor atRest = window_->grabWindow().pixelColor(inside);
            for (int i = 0; i < 30 && window_->activeFocusItem() != playAll; ++i) {
                QTest::keyClick(window_, Qt::Key_Tab);
            }
            ASSERT_EQ(window_->activeFocusItem(), playAll) << "Tab never reaches Play All";
            EXPECT_NE(findItem(playAll, u"focusRing"_s), nullptr) << "no focus ring";
            test::runUntil([] { return false; }, 300ms);
            const QColor focused = window_->grabWindow().pixelColor(inside);
            EXPECT_GT(std::abs(atRest.lightness() - focused.lightness()), 20)
                << "focused, the button shows " << focused.name().toStdString() << " as at rest "
                << atRest.name().toStdString();
            screenshot(window_, u"e2e-saved-play-all-focused-dark"_s);
            setDarkTheme(false);
        }
        click(window_, playAll);
        ASSERT_TRUE(waitForText(root_, u"miniPlayerTitle"_s, kTitle)) << "Play All played nothing";
        back();
    }

    {
        SCOPED_TRACE("the history page");
        ASSERT_TRUE(test::runUntil([&] { return history.containsKey(kVideoId); }, 10s)) << "the play left no history";
        // Enough older entries for the list to scroll.
        larder::BoxEntries older;
        for (int i = 0; i < 30; ++i) {
            older.emplace_back(u"old"_s + QString::number(i),
                               json(QStringLiteral(R"({"videoId":"old%1","title":"Older %1","updatedAt":%2})")
                                        .arg(i)
                                        .arg(1000 + i)
                                        .toUtf8()
                                        .constData()));
        }
        older.emplace_back(u"undated"_s, json(R"({"videoId":"undated","title":"Undated"})"));
        test::run(history.putAll(std::move(older)));
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/history_page"_s));
        ASSERT_TRUE(test::runUntil([&] { return !swipeRowTitles(root_).isEmpty(); }));
        EXPECT_EQ(swipeRowTitles(root_).value(0), kTitle);
        EXPECT_EQ(swipeRowTitles(root_).value(1), u"Older 29"_s);
        ASSERT_NO_FATAL_FAILURE(screenshots(u"history"_s));

        // Scrolled down a little, a song played again moves to the top and
        // the list stays where it is.
        QQuickItem* view = list();
        ASSERT_NE(view, nullptr);
        view->setProperty("contentY", view->property("contentY").toDouble() + 120);
        const double contentY = view->property("contentY").toDouble();
        test::run(history.put(u"old3"_s, json(R"({"videoId":"old3","title":"Older 3","updatedAt":9999999999999})")));
        ASSERT_TRUE(test::runUntil([&] { return firstTitle(view) == u"Older 3"_s; }, 3s));
        test::runUntil([] { return false; }, 300ms);
        EXPECT_EQ(view->property("contentY").toDouble(), contentY);

        // The last removal shows the empty text.
        test::run(history.clear());
        EXPECT_TRUE(waitForText(root_, u"storedSongsEmpty"_s, u"No History Found"_s));
        screenshot(window_, u"e2e-saved-history-empty"_s);
        back();
    }

    {
        SCOPED_TRACE("a playlist of the user's");
        auto& library = app::sl().get<services::LibraryService>();
        const QString key = test::run(library.createPlaylistKey(u"Road trip"_s));
        const Map song = favourites.get(kVideoId).toMap();
        EXPECT_EQ(test::run(library.addToPlaylist(json(R"({"videoId":"p1","title":"First stop"})").toMap(), key)),
                  u"Added to Playlist"_s);
        EXPECT_EQ(test::run(library.addToPlaylist(song, key)), u"Added to Playlist"_s);
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/playlist_details"_s, Map{{u"playlistkey"_s, key}}));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 2; }));
        EXPECT_EQ(swipeRowTitles(root_), (QStringList{u"First stop"_s, kTitle}));
        EXPECT_TRUE(waitForText(root_, u"playlistCount"_s, u"2 Songs"_s));
        EXPECT_NE(findByProperty(root_, "text", u"Road trip"_s), nullptr) << "no title in the bar";
        // A song added while the page shows gets its row at the end.
        EXPECT_EQ(test::run(library.addToPlaylist(json(R"({"videoId":"p3","title":"Last stop"})").toMap(), key)),
                  u"Added to Playlist"_s);
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }));
        EXPECT_EQ(swipeRowTitles(root_).at(2), u"Last stop"_s);
        ASSERT_NO_FATAL_FAILURE(screenshots(u"playlist"_s));

        ASSERT_NO_FATAL_FAILURE(askRemove(u"First stop"_s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(true));
        EXPECT_TRUE(test::runUntil([] {
            return app::BottomMessage::instance().showing() &&
                   app::BottomMessage::instance().text() == u"Removed from Playlist"_s;
        })) << "no message says the song went";
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 2; }));
        EXPECT_EQ(library.getPlaylist(key)[u"songs"_s].toList().size(), 2);

        // The record goes: the page says so and keeps its way back.
        test::run(boxNamed(u"LIBRARY"_s).remove(key));
        EXPECT_TRUE(waitForText(root_, u"storedSongsError"_s, u"Playlist not available"_s));
        EXPECT_NE(findItem(root_, u"backButton"_s), nullptr);
        screenshot(window_, u"e2e-saved-playlist-gone"_s);
        back();
    }

    {
        SCOPED_TRACE("no favourites");
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
        ASSERT_TRUE(test::runUntil([&] { return !swipeRowTitles(root_).isEmpty(); }));
        test::run(favourites.clear());
        // The header stays with its count; under it the page says so.
        EXPECT_TRUE(waitForText(root_, u"storedSongsEmpty"_s, u"No favourites yet"_s))
            << "the empty favourites say nothing";
        EXPECT_TRUE(waitForText(root_, u"playlistCount"_s, u"No Songs"_s));
        EXPECT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).isEmpty(); }));
        ASSERT_NO_FATAL_FAILURE(screenshots(u"favourites-empty"_s));
        back();
    }

    {
        SCOPED_TRACE("twenty times open and closed");
        auto& library = app::sl().get<services::LibraryService>();
        const QString key = test::run(library.createPlaylistKey(u"Again"_s));
        const std::map<std::string, std::size_t> before = listenerCounts();
        for (int i = 0; i < 20; ++i) {
            ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
            ASSERT_NE(findItem(root_, u"favouritesPage"_s), nullptr);
            EXPECT_EQ(favourites.watch().listenerCount(), before.at("box FAVOURITES") + 1);
            back();
            ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/history_page"_s));
            EXPECT_EQ(history.watch().listenerCount(), before.at("box SONG_HISTORY") + 1);
            back();
            ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/playlist_details"_s, Map{{u"playlistkey"_s, key}}));
            EXPECT_EQ(library.listenerCount(), before.at("library") + 1);
            back();
        }
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"playlistDetailsPage"_s) == nullptr; }, 5s));
        EXPECT_TRUE(test::runUntil([&] { return listenerCounts() == before; }, 3s));
        EXPECT_EQ(listenerCounts(), before);
    }

    {
        SCOPED_TRACE("Urdu");
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
        auto& settings = app::sl().get<services::SettingsManager>();
        test::run(settings.setSettings(Map{{u"LANGUAGE"_s, u"ur"_s}}));
        test::runUntil([] { return false; }, 300ms);
        screenshot(window_, u"e2e-saved-favourites-urdu"_s);
        test::run(settings.setSettings(Map{{u"LANGUAGE"_s, u"en"_s}}));
        back();
    }
}

}  // namespace
}  // namespace tunora::e2e
