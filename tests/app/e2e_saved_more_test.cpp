// The saved pages over a real store in a temporary folder, through the real
// window, in two more situations: the program stopped and started again on
// the same data folder (a song swiped out of a playlist with Yes, and a
// favourite removed, stay removed), and what the pages fetch from outside
// failing: artwork whose host refuses the connection, closes it before the
// picture, or holds its answer, and the music service closing or holding
// the answer of a saved page's "/browse". The pages stay usable, the
// artwork's placeholder shows, and back always works.
//
// Screenshots of the library grid and a playlist with unreachable artwork
// at 1280 and 420 wide are written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

larder::Box& boxNamed(const QString& name) { return *larder::Larder().box(name); }

// A song record whose artwork lies at `art` (the address of a 60-pixel
// picture; the tiles ask for it as it is, the mosaic for its sizes).
Map song(const QString& videoId, const QString& title, const QString& art = {}) {
    Map record{{u"videoId"_s, videoId}, {u"title"_s, title}, {u"artists"_s, List{Map{{u"name"_s, u"Loopback"_s}}}}};
    if (!art.isEmpty()) {
        record.insert(u"thumbnails"_s, List{Map{{u"url"_s, art}, {u"width"_s, 60}, {u"height"_s, 60}}});
    }
    return record;
}

class SavedMoreEndToEnd : public EndToEnd {
  protected:
    void start() {
        window_ = startWindow(program_);
        ASSERT_NE(window_, nullptr);
        root_ = window_->contentItem();
    }
    void restart() {
        window_ = restartWindow(program_);
        ASSERT_NE(window_, nullptr);
        root_ = window_->contentItem();
    }
    bool settled() { return branchSettled(root_, kSavedBranch); }
    // The Saved section by its rail destination: the library page.
    void openSaved() {
        QQuickItem* destination = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (destination = findItem(root_, u"rail2"_s)) != nullptr; }));
        click(window_, destination);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"libraryPage"_s) != nullptr; }))
            << "the Saved section shows no library page";
        ASSERT_TRUE(settled());
    }
    void openRoute(const QString& location) {
        app::Router::instance().goBranch(kSavedBranch);
        app::Router::instance().push(location);
        ASSERT_TRUE(settled());
    }
    // Back with Alt+Left, until `page` has gone.
    void back(const QString& page) {
        QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, page) == nullptr; }, 5s))
            << "Alt+Left does not leave " << page.toStdString();
        ASSERT_TRUE(settled());
    }
    // Presses Retry on the offline screen over the page named `page` and
    // waits for the screen to go.
    void retry(const QString& page) {
        QQuickItem* shown = findItem(root_, page);
        ASSERT_NE(shown, nullptr);
        QQuickItem* button = findItem(shown, u"retry"_s);
        ASSERT_NE(button, nullptr) << "no offline screen over " << page.toStdString();
        click(window_, button);
        ASSERT_TRUE(test::runUntil([&] { return findItem(shown, u"offlineScreen"_s) == nullptr; }, 5s))
            << "Retry leaves the offline screen over " << page.toStdString();
    }
    // The library card titled `title`, once it shows.
    QQuickItem* card(const QString& title) {
        QQuickItem* found = nullptr;
        const auto titled = [&](QQuickItem* item) {
            const QQuickItem* text = findItem(item, u"libraryCardTitle"_s);
            return text != nullptr && text->property("text").toString() == title;
        };
        if (!test::runUntil([&] { return (found = findItem(root_, u"libraryCard"_s, titled)) != nullptr; })) {
            ADD_FAILURE() << "no card " << title.toStdString();
        }
        return found;
    }
    // Clicks the card titled `title` and waits for the page named `page`.
    void openCard(const QString& title, const QString& page) {
        QQuickItem* shown = card(title);
        ASSERT_NE(shown, nullptr);
        click(window_, shown);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, page) != nullptr; }, 5s))
            << title.toStdString() << " opens no " << page.toStdString();
        ASSERT_TRUE(settled());
    }
    static bool messageShows(const QString& text) {
        return test::runUntil(
            [&] { return app::BottomMessage::instance().showing() && app::BottomMessage::instance().text() == text; });
    }

    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* root_ = nullptr;
};

TEST_F(SavedMoreEndToEnd, RemovalsFromAPlaylistAndTheFavouritesOutliveARestart) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto& library = app::sl().get<services::LibraryService>();
    const QString key = test::run(library.createPlaylistKey(u"Road trip"_s));
    for (const auto& [id, title] :
         {std::pair{u"p1"_s, u"First stop"_s}, {u"p2"_s, u"Second stop"_s}, {u"p3"_s, u"Third stop"_s}}) {
        ASSERT_EQ(test::run(library.addToPlaylist(song(id, title), key)), u"Added to Playlist"_s);
    }
    test::run(boxNamed(u"FAVOURITES"_s).put(u"f1"_s, Value(song(u"f1"_s, u"Kept favourite"_s))));
    test::run(boxNamed(u"FAVOURITES"_s).put(u"f2"_s, Value(song(u"f2"_s, u"Removed favourite"_s))));

    {
        SCOPED_TRACE("a swipe and Yes in the playlist");
        ASSERT_NO_FATAL_FAILURE(openSaved());
        ASSERT_NO_FATAL_FAILURE(openCard(u"Road trip"_s, u"playlistDetailsPage"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }));
        ASSERT_NO_FATAL_FAILURE(askRemove(window_, u"Second stop"_s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(window_, true));
        EXPECT_TRUE(messageShows(u"Removed from Playlist"_s)) << "no message says the song went";
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 2; }));
        ASSERT_NO_FATAL_FAILURE(back(u"playlistDetailsPage"_s));
    }
    {
        SCOPED_TRACE("a swipe and Yes in the favourites");
        ASSERT_NO_FATAL_FAILURE(openRoute(u"/saved/favourites_page"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 2; }));
        ASSERT_NO_FATAL_FAILURE(askRemove(window_, u"Removed favourite"_s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(window_, true));
        ASSERT_TRUE(test::runUntil([&] { return !boxNamed(u"FAVOURITES"_s).containsKey(u"f2"_s); }));
    }

    ASSERT_NO_FATAL_FAILURE(restart());
    {
        SCOPED_TRACE("after the restart");
        // The store as read back from its files.
        auto& reread = app::sl().get<services::LibraryService>();
        QStringList stored;
        for (const Value& entry : reread.getPlaylist(key)[u"songs"_s].toList()) {
            stored.append(entry[u"title"_s].textOr());
        }
        EXPECT_EQ(stored, (QStringList{u"First stop"_s, u"Third stop"_s}));
        EXPECT_FALSE(boxNamed(u"FAVOURITES"_s).containsKey(u"f2"_s));
        EXPECT_TRUE(boxNamed(u"FAVOURITES"_s).containsKey(u"f1"_s));

        // And as the pages show it.
        ASSERT_NO_FATAL_FAILURE(openSaved());
        ASSERT_NO_FATAL_FAILURE(openCard(u"Road trip"_s, u"playlistDetailsPage"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 2; }));
        EXPECT_EQ(swipeRowTitles(root_), (QStringList{u"First stop"_s, u"Third stop"_s}));
        EXPECT_TRUE(waitForText(root_, u"playlistCount"_s, u"2 Songs"_s));
        ASSERT_NO_FATAL_FAILURE(back(u"playlistDetailsPage"_s));
        ASSERT_NO_FATAL_FAILURE(openCard(u"Favourites"_s, u"favouritesPage"_s));
        ASSERT_TRUE(test::runUntil([&] { return !swipeRowTitles(root_).isEmpty(); }));
        EXPECT_EQ(swipeRowTitles(root_), QStringList{u"Kept favourite"_s});
        ASSERT_NO_FATAL_FAILURE(back(u"favouritesPage"_s));
    }
}

// Whether the song thumbnail shows its placeholder (the music note on grey).
bool placeholderShown(QQuickItem* thumbnail) { return findItem(thumbnail, u"thumbnailPlaceholder"_s) != nullptr; }

// Every song thumbnail of that objectName under `root` shows its placeholder,
// and there are `count` of them.
bool allPlaceholders(QQuickItem* root, const QString& name, int count) {
    int shown = 0;
    bool all = true;
    findItem(root, name, [&](QQuickItem* item) {
        ++shown;
        all = all && placeholderShown(item);
        return false;
    });
    return all && shown == count;
}

class FailingHostsEndToEnd : public SavedMoreEndToEnd {
  protected:
    FailingHostsEndToEnd() {
        // Sends the head with its length, then closes before the picture.
        closing_.onPrefix("GET", u"/art/"_s, {.body = QByteArray(4096, 'x'), .breakAfter = 0});
        // Never answers while the case runs.
        holding_.onPrefix("GET", u"/art/"_s, {.delay = std::chrono::minutes(5)});
    }
    // Nothing listens there: the connection is refused at once.
    static QString refusedArt(const QString& name) { return u"http://127.0.0.1:9/art/"_s + name + u"=w60-h60"_s; }
    QString closedArt(const QString& name) const { return closing_.url(u"/art/"_s + name + u"=w60-h60"_s).toString(); }
    QString heldArt(const QString& name) const { return holding_.url(u"/art/"_s + name + u"=w60-h60"_s).toString(); }

    // The three kinds of failing artwork, one per song.
    List failingSongs(const QString& prefix) const {
        return {song(prefix + u"r"_s, prefix + u" refused"_s, refusedArt(prefix + u"r"_s)),
                song(prefix + u"c"_s, prefix + u" closed"_s, closedArt(prefix + u"c"_s)),
                song(prefix + u"h"_s, prefix + u" held"_s, heldArt(prefix + u"h"_s))};
    }
    // The store: two saved pages whose covers are refused and held, an own
    // playlist of four songs (the mosaic's four tiles), three favourites and
    // three history entries, each kind of failing artwork once.
    QString seed() {
        const auto savedPage = [](const QString& id, const QString& title, const QString& cover) {
            return Value(Map{{u"title"_s, title},
                             {u"subtitle"_s, u"Album"_s},
                             {u"playlistId"_s, id},
                             {u"isPredefined"_s, true},
                             {u"thumbnails"_s, List{Map{{u"url"_s, cover}, {u"width"_s, 540}, {u"height"_s, 225}}}},
                             {u"endpoint"_s, Map{{u"browseId"_s, u"VL"_s + id}}}});
        };
        larder::Box& library = boxNamed(u"LIBRARY"_s);
        test::run(library.put(
            u"PLrefused"_s, savedPage(u"PLrefused"_s, u"Closing service"_s, u"http://127.0.0.1:9/art/c=w540-h225"_s)));
        test::run(library.put(
            u"PLheld"_s, savedPage(u"PLheld"_s, u"Holding service"_s, holding_.url(u"/art/c=w540-h225"_s).toString())));
        auto& service = app::sl().get<services::LibraryService>();
        const QString key = test::run(service.createPlaylistKey(u"Unreachable art"_s));
        List songs = failingSongs(u"Stop"_s);
        songs.append(song(u"Stop2h"_s, u"Stop two held"_s, heldArt(u"Stop2h"_s)));
        for (const Value& entry : songs) {
            EXPECT_EQ(test::run(service.addToPlaylist(entry.toMap(), key)), u"Added to Playlist"_s);
        }
        larder::BoxEntries favourites;
        for (const Value& entry : failingSongs(u"Liked"_s)) {
            favourites.emplace_back(entry[u"videoId"_s].toText(), entry);
        }
        test::run(boxNamed(u"FAVOURITES"_s).putAll(std::move(favourites)));
        larder::BoxEntries history;
        double at = 1000;
        for (const Value& entry : failingSongs(u"Played"_s)) {
            Map record = entry.toMap();
            record.insert(u"updatedAt"_s, at++);
            history.emplace_back(record[u"videoId"_s].toText(), Value(record));
        }
        test::run(boxNamed(u"SONG_HISTORY"_s).putAll(std::move(history)));
        return key;
    }
    void shootAt(const QString& name) {
        for (const int width : {1280, 420}) {
            window_->resize(width, 800);
            test::runUntil([] { return false; }, 300ms);
            screenshot(window_, u"e2e-saved-failing-"_s + name + u"-"_s + QString::number(width));
        }
        window_->resize(1280, 800);
        ASSERT_TRUE(settled());
    }

    test::FakeHttpServer closing_;
    test::FakeHttpServer holding_;
};

TEST_F(FailingHostsEndToEnd, TheSavedPagesStayUsableWhenWhatTheyFetchFails) {
    ASSERT_NO_FATAL_FAILURE(start());
    seed();

    {
        SCOPED_TRACE("the library grid");
        ASSERT_NO_FATAL_FAILURE(openSaved());
        QQuickItem* mosaic = nullptr;
        ASSERT_NE(card(u"Unreachable art"_s), nullptr);
        mosaic = findItem(card(u"Unreachable art"_s), u"libraryCardMosaic"_s);
        ASSERT_NE(mosaic, nullptr);
        EXPECT_TRUE(test::runUntil([&] { return allPlaceholders(mosaic, u"mosaicTile"_s, 4); }, 10s))
            << "a mosaic tile of failing artwork shows no placeholder";
        for (const QString& title : {u"Closing service"_s, u"Holding service"_s}) {
            QQuickItem* cover = findItem(card(title), u"libraryCardCover"_s);
            ASSERT_NE(cover, nullptr) << title.toStdString();
            EXPECT_NE(cover->property("status").toInt(), 1) << title.toStdString() << " shows a cover";
        }
        ASSERT_NO_FATAL_FAILURE(shootAt(u"library"_s));
    }
    {
        SCOPED_TRACE("the favourites and the history");
        for (const auto& [title, page] :
             {std::pair{u"Favourites"_s, u"favouritesPage"_s}, {u"History"_s, u"historyPage"_s}}) {
            SCOPED_TRACE(title.toStdString());
            ASSERT_NO_FATAL_FAILURE(openCard(title, page));
            ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }, 10s))
                << swipeRowTitles(root_).join(u", "_s).toStdString();
            QQuickItem* list = findItem(root_, u"storedSongsList"_s);
            ASSERT_NE(list, nullptr);
            EXPECT_TRUE(test::runUntil(
                [&] {
                    int placeholders = 0;
                    findItem(list, u"swipeRow"_s, [&](QQuickItem* row) {
                        findItem(row, u"thumbnailPlaceholder"_s, [&](QQuickItem*) {
                            ++placeholders;
                            return true;
                        });
                        return false;
                    });
                    return placeholders == 3;
                },
                10s))
                << "a row of failing artwork shows no placeholder";
            // Still usable: a swipe asks, No keeps the row.
            const QString first = swipeRowTitles(root_).value(0);
            ASSERT_NO_FATAL_FAILURE(askRemove(window_, first));
            ASSERT_NO_FATAL_FAILURE(answerSheet(window_, false));
            EXPECT_EQ(swipeRowTitles(root_).size(), 3);
            ASSERT_NO_FATAL_FAILURE(back(page));
        }
    }
    {
        SCOPED_TRACE("the playlist");
        ASSERT_NO_FATAL_FAILURE(openCard(u"Unreachable art"_s, u"playlistDetailsPage"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 4; }));
        QQuickItem* header = findItem(root_, u"playlistHeader"_s);
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(test::runUntil([&] { return allPlaceholders(header, u"mosaicTile"_s, 4); }, 10s))
            << "the header's mosaic of failing artwork shows no placeholder";
        ASSERT_NO_FATAL_FAILURE(shootAt(u"playlist"_s));
        ASSERT_NO_FATAL_FAILURE(askRemove(window_, u"Stop closed"_s));
        ASSERT_NO_FATAL_FAILURE(answerSheet(window_, true));
        EXPECT_TRUE(messageShows(u"Removed from Playlist"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }));
        ASSERT_NO_FATAL_FAILURE(back(u"playlistDetailsPage"_s));
    }
    {
        SCOPED_TRACE("a saved page whose service closes the connection");
        test::FakeRoute closed{.body = QByteArray(4096, '{'), .breakAfter = 0};
        closed.headers.add("Content-Type", "application/json");
        music_.server.on("POST", u"/youtubei/v1/browse"_s, closed);
        ASSERT_NO_FATAL_FAILURE(openCard(u"Closing service"_s, u"browsePage"_s));
        // The failure is the client's: the page's guard lays its offline
        // screen over the page, which does not go on loading underneath.
        QQuickItem* page = findItem(root_, u"browsePage"_s);
        EXPECT_TRUE(test::runUntil([&] { return findItem(page, u"offlineScreen"_s) != nullptr; }, 10s))
            << "a closed connection shows no offline screen";
        EXPECT_TRUE(test::runUntil([&] { return findItem(page, u"browseLoading"_s) == nullptr; }, 10s))
            << "a closed connection leaves the page loading";
        screenshot(window_, u"e2e-saved-failing-browse-closed-1280"_s);
        // Retry once the service answers again: the screen goes.
        music_.server.on("POST", u"/youtubei/v1/browse"_s, FakeMusicService::json("{}"));
        ASSERT_NO_FATAL_FAILURE(retry(u"browsePage"_s));
        ASSERT_NO_FATAL_FAILURE(back(u"browsePage"_s));
        // The library page's guard saw the failure too: Retry brings the
        // grid back.
        ASSERT_NO_FATAL_FAILURE(openSaved());
        EXPECT_NE(findItem(findItem(root_, u"libraryPage"_s), u"offlineScreen"_s), nullptr);
        ASSERT_NO_FATAL_FAILURE(retry(u"libraryPage"_s));
    }
    {
        SCOPED_TRACE("a saved page whose service holds its answer");
        music_.server.on("POST", u"/youtubei/v1/browse"_s, {.delay = std::chrono::minutes(5)});
        music_.server.clearRequests();
        ASSERT_NO_FATAL_FAILURE(openCard(u"Holding service"_s, u"browsePage"_s));
        ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/browse"_s).empty(); }, 5s));
        EXPECT_NE(findItem(root_, u"browseLoading"_s), nullptr);
        // The page leaves while its answer is held, and the section goes on.
        ASSERT_NO_FATAL_FAILURE(back(u"browsePage"_s));
        ASSERT_NO_FATAL_FAILURE(openSaved());
        ASSERT_NO_FATAL_FAILURE(openCard(u"Favourites"_s, u"favouritesPage"_s));
        ASSERT_TRUE(test::runUntil([&] { return swipeRowTitles(root_).size() == 3; }, 10s));
        ASSERT_NO_FATAL_FAILURE(back(u"favouritesPage"_s));
        // A second visit while the first answer is still held.
        ASSERT_NO_FATAL_FAILURE(openCard(u"Holding service"_s, u"browsePage"_s));
        EXPECT_NE(findItem(root_, u"browseLoading"_s), nullptr);
        ASSERT_NO_FATAL_FAILURE(back(u"browsePage"_s));
        ASSERT_NO_FATAL_FAILURE(openSaved());
        EXPECT_NE(card(u"Holding service"_s), nullptr);
    }
}

}  // namespace
}  // namespace tunora::e2e
