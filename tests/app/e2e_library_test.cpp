// The library page, the Saved section's root, as a user drives it through
// the real window over a real store in a temporary folder: the three cards
// of an empty store, counts that rise as the boxes change without the grid
// moving or rebuilding its cards, a playlist made with the create window
// that opens its details page by a click, Enter on the keyboard and its
// window by a right click, a saved page that opens its browse page, one
// without an endpoint that opens nothing, and the import window; the
// create and import windows from the keyboard alone.
//
// Screenshots at 1280, 700 and 420 wide, light and dark, and in Urdu are
// written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/pages/library/library_cubit.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "generated/l10n/accessor_base.h"
#include "generated/l10n/s.h"
#include "larder/larder.h"
#include "platform/json/json.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

Value json(const char* text) { return parseJson(QByteArrayView(text)); }

class LibraryEndToEnd : public SharedSessionTest<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SharedSessionTest::SetUp());
        for (const char* name : {"LIBRARY", "FAVOURITES", "DOWNLOADS", "SONG_HISTORY"}) {
            test::run(larder::Larder().box(QString::fromLatin1(name))->clear());
        }
        app::Router::instance().reset();
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"rail2"_s) != nullptr; })) << "no rail";
        click(window_, findItem(root_, u"rail2"_s));
        ASSERT_TRUE(test::runUntil([&] { return (page_ = findItem(root_, u"libraryPage"_s)) != nullptr; }))
            << "the Saved section shows no library page";
        holder_ = page_->findChild<app::LibraryCubit*>();
        ASSERT_NE(holder_, nullptr);
        ASSERT_TRUE(test::runUntil([&] { return cards().size() == 3; }));
    }
    void TearDown() override {
        QTest::keyClick(window_, Qt::Key_Escape);
        test::drainEvents();
        SharedSessionTest::TearDown();
    }

    void put(const char* box, const QString& key, Value value) {
        test::run(larder::Larder().box(QString::fromLatin1(box))->put(key, std::move(value)));
    }
    // The cards on screen, in grid order.
    std::vector<QQuickItem*> cards() {
        std::vector<QQuickItem*> found;
        findItem(page_, u"libraryCard"_s, [&](QQuickItem* item) {
            found.push_back(item);
            return false;
        });
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return found;
    }
    QString subtitleOf(QQuickItem* card) {
        QQuickItem* text = findItem(card, u"libraryCardSubtitle"_s);
        return text ? text->property("text").toString() : QString();
    }
    QString titleOf(QQuickItem* card) {
        QQuickItem* text = findItem(card, u"libraryCardTitle"_s);
        return text ? text->property("text").toString() : QString();
    }
    QQuickItem* cardTitled(const QString& title) {
        for (QQuickItem* card : cards()) {
            if (titleOf(card) == title) {
                return card;
            }
        }
        return nullptr;
    }
    QString topPath() {
        const QVariantList stack = app::Router::instance().stack(2);
        return stack.isEmpty() ? QString() : stack.last().toMap().value(u"path"_s).toString();
    }
    void shoot(const QString& name) {
        test::drainEvents();
        QTest::qWait(300);
        screenshot(window_, name);
    }

    QString focusName() const {
        const QQuickItem* item = window_->activeFocusItem();
        return item != nullptr ? item->objectName() : QString();
    }
    // Presses Tab until the item called `name` holds the focus (at most 30
    // times); false when it never does.
    bool tabTo(const QString& name) {
        for (int i = 0; i < 30 && focusName() != name; ++i) {
            QTest::keyClick(window_, Qt::Key_Tab);
        }
        return focusName() == name;
    }
    // The windows open now whose field is called `name`.
    int shownFields(const QString& name) {
        int count = 0;
        findItem(root_, name, [&](QQuickItem*) {
            ++count;
            return false;
        });
        return count;
    }

    QQuickItem* page_ = nullptr;
    app::LibraryCubit* holder_ = nullptr;
};

// The focus ring a control draws while the keyboard's focus is on it.
bool showsFocusRing(QQuickItem* control) { return findItem(control, u"focusRing"_s) != nullptr; }

TEST_F(LibraryEndToEnd, AnEmptyStoreShowsTheThreeCardsWithoutSongs) {
    const std::vector<QQuickItem*> shown = cards();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(titleOf(shown[0]), u"Favourites"_s);
    EXPECT_EQ(titleOf(shown[1]), u"Downloads"_s);
    EXPECT_EQ(titleOf(shown[2]), u"History"_s);
    for (QQuickItem* card : shown) {
        EXPECT_EQ(subtitleOf(card), u"No Songs"_s);
    }
    QQuickItem* title = findItem(page_, u"libraryTitle"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("text").toString(), u"Saved"_s);
    shoot(u"e2e-library-empty-1280"_s);
}

TEST_F(LibraryEndToEnd, CountsRiseLiveWithoutTheGridRebuildingOrMoving) {
    // Enough records to scroll, then the grid scrolled down a little.
    for (int i = 0; i < 30; ++i) {
        put("LIBRARY", u"CSTMPL17000000000%1"_s.arg(i, 2, 10, QChar(u'0')),
            Map{{u"title"_s, u"List %1"_s.arg(i)}, {u"isPredefined"_s, false}, {u"songs"_s, List()}});
    }
    ASSERT_TRUE(test::runUntil([&] { return holder_->cards()->rowCount() == 33; }));
    QQuickItem* grid = findItem(page_, u"libraryGrid"_s);
    ASSERT_NE(grid, nullptr);
    QTest::mouseMove(window_, centreOf(grid));
    turnWheel(window_, grid, -60);
    ASSERT_TRUE(
        test::runUntil([&] { return grid->property("contentY").toReal() > 0 && !grid->property("moving").toBool(); }));
    const qreal contentY = grid->property("contentY").toReal();
    std::vector<QQuickItem*> before = cards();

    put("FAVOURITES", u"a"_s, json(R"({"videoId": "a", "title": "A"})"));
    put("SONG_HISTORY", u"a"_s, json(R"({"videoId": "a"})"));
    put("SONG_HISTORY", u"b"_s, json(R"({"videoId": "b"})"));
    // The card counts what the downloads page lists: songs in a collection.
    put("DOWNLOADS", u"a"_s, json(R"({"videoId": "a", "status": "DOWNLOADING"})"));
    ASSERT_TRUE(test::runUntil([&] { return holder_->historyCount() == 2 && holder_->favouritesCount() == 1; }));
    EXPECT_EQ(holder_->downloadsCount(), 0);
    put("DOWNLOADS", u"a"_s,
        json(
            R"({"videoId": "a", "status": "DOWNLOADED", "playlists": {"songs": {"title": "Songs", "timestamp": 1}}})"));
    ASSERT_TRUE(test::runUntil([&] { return holder_->downloadsCount() == 1; }));
    test::drainEvents();

    EXPECT_EQ(grid->property("contentY").toReal(), contentY) << "the grid moved";
    EXPECT_EQ(cards(), before) << "the cards were made again";
    grid->setProperty("contentY", 0);
    ASSERT_TRUE(test::runUntil([&] { return subtitleOf(cards()[2]) == u"2 Songs"_s; }));
    EXPECT_EQ(subtitleOf(cards()[0]), u"1 Song"_s);
    EXPECT_EQ(subtitleOf(cards()[1]), u"1 Song"_s);
    shoot(u"e2e-library-counts-1280"_s);
}

TEST_F(LibraryEndToEnd, APlaylistMadeInTheCreateWindowOpensFromTheGrid) {
    click(window_, findItem(page_, u"libraryCreate"_s));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root_, u"playlistNameField"_s)) != nullptr; }));
    click(window_, field);
    typeText(window_, u"Road trip"_s);
    click(window_, findItem(root_, u"createButton"_s));
    QQuickItem* card = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (card = cardTitled(u"Road trip"_s)) != nullptr; }));
    EXPECT_EQ(subtitleOf(card), u"No Songs"_s);

    // A right click, once the create window has gone: its playlist window.
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"playlistNameField"_s) == nullptr; }));
    ASSERT_TRUE(waitForRest(window_, card));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, centreOf(card));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"libraryRow"_s) != nullptr; })) << "no playlist window";
    shoot(u"e2e-library-playlist-window-1280"_s);
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"libraryRow"_s) == nullptr; }));

    // A click: its details page, by its library key.
    click(window_, card);
    ASSERT_TRUE(test::runUntil([&] { return topPath() == u"/saved/playlist_details"_s; }));
    const QVariantList stack = app::Router::instance().stack(2);
    const Value extra = app::fromVariant(stack.last().toMap().value(u"extra"_s));
    EXPECT_TRUE(extra[u"playlistkey"_s].textOr().startsWith(u"CSTMPL"_s));
    app::Router::instance().pop();
    ASSERT_TRUE(test::runUntil([&] { return topPath() == u"/saved"_s; }));

    // The keyboard: Tab to the card, Enter.
    ASSERT_TRUE(test::runUntil([&] { return (card = cardTitled(u"Road trip"_s)) != nullptr && card->isVisible(); }));
    card->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return topPath() == u"/saved/playlist_details"_s; }));
    QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return topPath() == u"/saved"_s; }));
}

TEST_F(LibraryEndToEnd, ASavedPageOpensItsBrowsePageAndOneWithoutAnEndpointNothing) {
    put("LIBRARY", u"MPREalbum"_s,
        json(R"({"title": "<b>Album</b> with a very long title that goes on and on and on", "subtitle": "Band",
                 "isPredefined": true, "playlistId": "MPREalbum", "endpoint": {"browseId": "MPREalbum"},
                 "thumbnails": [{"url": "http://127.0.0.1:9/w540-h225/cover.jpg"}]})"));
    put("LIBRARY", u"MPREbroken"_s, json(R"({"title": "Restored", "isPredefined": true, "endpoint": "MPRE"})"));
    QQuickItem* broken = nullptr;
    QQuickItem* album = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
        return (broken = cardTitled(u"Restored"_s)) != nullptr &&
               (album = cardTitled(u"<b>Album</b> with a very long title that goes on and on and on"_s)) != nullptr;
    }));
    EXPECT_EQ(subtitleOf(album), u"Band"_s);
    EXPECT_EQ(subtitleOf(broken), QString());
    shoot(u"e2e-library-saved-1280"_s);

    click(window_, broken);
    test::drainEvents();
    EXPECT_EQ(topPath(), u"/saved"_s) << "a record without an endpoint opened a page";

    // The browse page's route lives in the Home branch, which the push
    // shows.
    click(window_, album);
    ASSERT_TRUE(test::runUntil([&] { return app::Router::instance().location() == u"/browse"_s; }));
    const int branch = app::Router::instance().currentBranch();
    const Value extra = app::fromVariant(app::Router::instance().stack(branch).last().toMap().value(u"extra"_s));
    EXPECT_EQ(extra, json(R"({"endpoint": {"browseId": "MPREalbum"}})"));
    app::Router::instance().pop();
    EXPECT_EQ(topPath(), u"/saved"_s);
}

// A card's hover tint goes when the pointer leaves it: moved away, and
// after its option window (opened by a right click) has closed with the
// pointer elsewhere.
TEST_F(LibraryEndToEnd, ACardsHoverGoesWithThePointer) {
    QQuickItem* card = cards()[0];
    ASSERT_TRUE(waitForRest(window_, card));
    QTest::mouseMove(window_, centreOf(card));
    ASSERT_TRUE(test::runUntil([&] { return card->property("hovered").toBool(); })) << "no hover";
    const QPoint away = card->mapToScene(QPointF(card->width() / 2, card->height() + 200)).toPoint();
    QTest::mouseMove(window_, away);
    EXPECT_TRUE(test::runUntil([&] { return !card->property("hovered").toBool(); })) << "moved away, still hovered";

    put("LIBRARY", u"CSTMPL1700000000000"_s,
        Map{{u"title"_s, u"Mine"_s}, {u"isPredefined"_s, false}, {u"songs"_s, List()}});
    QQuickItem* mine = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (mine = cardTitled(u"Mine"_s)) != nullptr; }));
    ASSERT_TRUE(waitForRest(window_, mine));
    QTest::mouseMove(window_, centreOf(mine));
    ASSERT_TRUE(test::runUntil([&] { return mine->property("hovered").toBool(); }));
    QTest::mouseClick(window_, Qt::RightButton, Qt::NoModifier, centreOf(mine));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"libraryRow"_s) != nullptr; })) << "no playlist window";
    QTest::mouseMove(window_, away);
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"libraryRow"_s) == nullptr; }));
    EXPECT_TRUE(test::runUntil([&] { return !mine->property("hovered").toBool(); }))
        << "the window closed with the pointer away, and the card stays hovered";
    shoot(u"e2e-library-hover-gone-1280"_s);
}

// Tab reaches "+", which shows that it holds the focus; Space opens the
// create window with the focus in its field, where a space is typed as
// any letter; Enter on a blank name keeps the window, Enter on a name
// creates the playlist; the focus comes back to "+".
TEST_F(LibraryEndToEnd, TheCreateWindowFromTheKeyboard) {
    ASSERT_TRUE(tabTo(u"libraryCreate"_s)) << "Tab never reaches the create button";
    QQuickItem* create = window_->activeFocusItem();
    EXPECT_TRUE(showsFocusRing(create)) << "the focused create button shows no focus";
    shoot(u"e2e-library-create-focused-1280"_s);
    setDarkTheme(true);
    EXPECT_TRUE(test::runUntil([&] { return showsFocusRing(create); }));
    shoot(u"e2e-library-create-focused-dark-1280"_s);
    setDarkTheme(false);

    QTest::keyClick(window_, Qt::Key_Space);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root_, u"playlistNameField"_s)) != nullptr; }));
    ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); })) << "the name's field has no focus";

    // Enter on nothing typed, and on spaces alone: the window stays.
    QTest::keyClick(window_, Qt::Key_Return);
    typeText(window_, u"  "_s);
    QTest::keyClick(window_, Qt::Key_Return);
    test::drainEvents();
    QTest::qWait(300);
    ASSERT_EQ(shownFields(u"playlistNameField"_s), 1) << "Enter on a blank name closed the window";
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(holder_->cards()->rowCount(), 3) << "a blank name made a playlist";

    field->setProperty("text", QString());
    typeText(window_, u"My list"_s);
    EXPECT_EQ(field->property("text").toString(), u"My list"_s) << "the typed space went elsewhere";
    EXPECT_EQ(shownFields(u"playlistNameField"_s), 1) << "a typed space opened another window";
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return cardTitled(u"My list"_s) != nullptr; })) << "Enter created nothing";
    ASSERT_TRUE(test::runUntil([&] { return shownFields(u"playlistNameField"_s) == 0; }));
    EXPECT_TRUE(test::runUntil([&] { return focusName() == u"libraryCreate"_s; }))
        << "the focus went to " << focusName().toStdString();
    EXPECT_TRUE(showsFocusRing(create)) << "the focus came back without its ring";
}

// Opened by a click on "+", the create window takes what is typed next,
// spaces included, with no click into its field; closed, it leaves no
// hidden focus on "+" that a later Space would press again.
TEST_F(LibraryEndToEnd, TheCreateWindowOpenedByAClickTakesWhatIsTyped) {
    QQuickItem* create = findItem(page_, u"libraryCreate"_s);
    click(window_, create);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root_, u"playlistNameField"_s)) != nullptr; }));
    ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); })) << "the name's field has no focus";
    typeText(window_, u"Road trip"_s);
    EXPECT_EQ(field->property("text").toString(), u"Road trip"_s);
    EXPECT_EQ(shownFields(u"playlistNameField"_s), 1) << "a typed space opened another window";
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return shownFields(u"playlistNameField"_s) == 0; }));
    QTest::keyClick(window_, Qt::Key_Space);
    test::drainEvents();
    QTest::qWait(300);
    EXPECT_EQ(shownFields(u"playlistNameField"_s), 0) << "Space pressed the create button that shows no focus";
    EXPECT_FALSE(create->hasActiveFocus() && !showsFocusRing(create)) << "the create button holds a focus it hides";
}

// Enter in the import window's field imports: the progress dialog shows the
// import's word on the link, with a failure's mark where nothing was
// imported; a catalogue link this build cannot import says so plainly.
TEST_F(LibraryEndToEnd, TheImportWindowFromTheKeyboard) {
    struct Case {
        const char* name;
        QString link;
        QString message;
    };
    const Case cases[] = {
        {"not a link", u"not a link"_s, u"Invalid URL"_s},
        {"a link to another site", u"https://example.com/watch?v=x"_s, u"Invalid URL"_s},
        {"a catalogue link", u"https://open.spotify.com/playlist/37i9"_s,
         u"Importing from Spotify is not available in this version of Tunora Music."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tabTo(u"libraryImport"_s));
        QTest::keyClick(window_, Qt::Key_Return);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root_, u"importLinkField"_s)) != nullptr; }));
        ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); })) << "the link's field has no focus";
        typeText(window_, c.link);
        QTest::keyClick(window_, Qt::Key_Return);
        EXPECT_TRUE(test::runUntil([&] { return findItem(root_, u"importLinkField"_s) == nullptr; }))
            << "Enter did not import";
        ASSERT_TRUE(waitForText(root_, u"importMessage"_s, c.message));
        QQuickItem* mark = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (mark = findItem(root_, u"importMark"_s)) != nullptr; }));
        EXPECT_EQ(mark->property("name").toString(), u"error"_s) << "a failed import shows a success mark";
        shoot(u"e2e-library-import-%1"_s.arg(QString::fromUtf8(c.name).replace(u' ', u'-')));
        // The dialog closes itself, then "Refreshing..." for a second.
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"importMessage"_s) == nullptr; }, 5s));
        ASSERT_TRUE(test::runUntil([&] { return !showsText(root_, u"Refreshing..."_s); }, 5s));
    }
    // In Urdu, the catalogue link's word is said in Urdu.
    l10n::applyInterfaceLanguage(u"ur"_s);
    const QString urdu = l10n::S().Spotify_Import_Unavailable();
    ASSERT_TRUE(tabTo(u"libraryImport"_s));
    QTest::keyClick(window_, Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"importLinkField"_s) != nullptr; }));
    typeText(window_, u"https://open.spotify.com/album/4aaw"_s);
    QTest::keyClick(window_, Qt::Key_Return);
    const bool said = waitForText(root_, u"importMessage"_s, urdu);
    shoot(u"e2e-library-import-urdu"_s);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"importMessage"_s) == nullptr; }, 5s));
    l10n::applyInterfaceLanguage(u"en"_s);
    EXPECT_TRUE(said) << "the dialog does not say it in Urdu";
    EXPECT_NE(urdu, cases[2].message);
}

TEST_F(LibraryEndToEnd, TheImportButtonOpensTheImportWindow) {
    click(window_, findItem(page_, u"libraryImport"_s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"importLinkField"_s) != nullptr; }));
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"importLinkField"_s) == nullptr; }));
}

TEST_F(LibraryEndToEnd, LooksRightAtEveryWidthInBothThemesAndInUrdu) {
    put("FAVOURITES", u"a"_s, json(R"({"videoId": "a", "title": "A"})"));
    // The mosaic's pictures from the loopback music service's artwork.
    const QString art = session_->music().server.url(u"/art/"_s).toString();
    List songs;
    for (const QString& id : {u"a"_s, u"b"_s, u"c"_s}) {
        songs.append(Map{{u"videoId"_s, id}, {u"thumbnails"_s, List{Map{{u"url"_s, art + id + u"=w60-h60"_s}}}}});
    }
    put("LIBRARY", u"CSTMPL1700000000000"_s,
        Map{{u"title"_s, u"Mine"_s}, {u"isPredefined"_s, false}, {u"songs"_s, songs}});
    put("LIBRARY", u"VLsaved"_s,
        json(R"({"title": "A saved playlist whose title is long enough to be cut", "subtitle": "Someone • 12 songs",
                 "isPredefined": true, "endpoint": {"browseId": "VLsaved"}})"));
    ASSERT_TRUE(test::runUntil([&] { return cards().size() == 5; }));
    for (const bool dark : {false, true}) {
        setDarkTheme(dark);
        for (const int width : {1280, 700, 420}) {
            window_->resize(width, 800);
            shoot(u"e2e-library-%1-%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width));
        }
    }
    setDarkTheme(false);
    window_->resize(1280, 800);
    l10n::applyInterfaceLanguage(u"ur"_s);
    shoot(u"e2e-library-urdu-1280"_s);
    l10n::applyInterfaceLanguage(u"en"_s);
}

}  // namespace
}  // namespace tunora::e2e
