// The browse page as a user reaches and drives it through the real window:
// an album, an artist and playlists opened from the search results, the
// header card's artwork from the fake image host, "Play All" starting the
// queue, the library toggle storing the record whose endpoint opens the page
// again, a playlist paging to its end, a description of markup and very long
// text, a refused page with its Retry, a next page that cannot be read
// keeping the rows, a page closed while its answer is held, and Alt+Left
// back to the results.
//
// Screenshots of the album, artist and hostile pages at 1280, 700 and 420
// wide in both themes, and of the artist page in Urdu, are written beside
// the other end-to-end ones.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/views/value_variant.h"
#include "generated/l10n/accessor_base.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"
#include "support/fixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <initializer_list>
#include <map>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kBrowse = u"/youtubei/v1/browse"_s;
const QString kNext = u"/youtubei/v1/next"_s;

QByteArray dataFile(const QString& name) { return test::readFixture(test::testData(u"browse/"_s + name)); }

// The answers the fake's browse endpoint gives, by the body's "browseId" or
// the query's "ctoken"; a held key waits until the test lets it go.
struct BrowseAnswers {
    std::map<QString, QByteArray> bodies;
    // Keys refused with this status and no body.
    std::map<QString, int> refused;
    QSet<QString> held;
    int waiting = 0;
};

// The program starts once per process, so the cases share one: each begins
// on the Search tab's results for "loopback", with an empty library, in the
// light theme at 1280 wide.
class BrowsePageEndToEnd : public SharedSessionTest<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SharedSessionTest::SetUp());
        serveAnswers();
        music().server.clearRequests();
        test::run(larder::Larder().box(u"LIBRARY"_s)->clear());
        messages_.clear();
        QObject::connect(&app::BottomMessage::instance(), &app::BottomMessage::textChanged, &context_, [this] {
            if (app::BottomMessage::instance().showing()) {
                messages_.append(app::BottomMessage::instance().text());
            }
        });
    }
    void TearDown() override {
        SharedSessionTest::TearDown();
        // Back to the branches' roots, whatever the case left pushed.
        app::Router::instance().go(u"/"_s);
        app::Router::instance().go(u"/search"_s);
        if (answers_) {
            answers_->held.clear();
            test::runUntil([&] { return answers_->waiting == 0; });
        }
    }
    FakeMusicService& music() { return session_->music(); }

    void serveAnswers() {
        const QByteArray origin = session_->origin().toUtf8();
        QByteArray search = dataFile(u"search.json"_s);
        search.replace("@ORIGIN@", origin);
        music().server.on("POST", u"/youtubei/v1/search"_s, FakeMusicService::json(search));

        QByteArray next = test::readFile(QStringLiteral(TUNORA_E2E_DATA "/next.json"));
        next.replace("@ORIGIN@", origin);
        next.replace("@TITLE@", kTitle.toUtf8());
        next.replace("@VIDEO_ID@", kVideoId.toUtf8());
        music().server.on("POST", kNext, FakeMusicService::json(next));

        answers_ = std::make_shared<BrowseAnswers>();
        // The recorded album, its artwork on the fake image host.
        QByteArray album = test::readFixture(test::sharedFixture(u"music/get_album_not_signed_in_20250611.json"_s));
        album.replace("https://lh3.googleusercontent.com/", origin + "/art/");
        answers_->bodies[u"MPREb_album"_s] = album;
        const Value pages = parseJson(QByteArrayView(dataFile(u"pages.json"_s)));
        const auto page = [&](const char* member) {
            QByteArray body = writeJson(pages[QString::fromUtf8(member)]);
            body.replace("@ORIGIN@", origin);
            return body;
        };
        answers_->bodies[u"UCartist"_s] = page("artist");
        answers_->bodies[u"VLPLloopback"_s] = page("playlist");
        answers_->bodies[u"PL2"_s] = page("playlistNext");
        answers_->bodies[u"PL3"_s] = page("playlistLast");
        answers_->bodies[u"VLPLhostile"_s] = page("hostile");

        test::FakeRoute route;
        route.handler = [answers = answers_](const HttpServerRequest& request, HttpResponder& responder) {
            return answer(answers, request, responder);
        };
        music().server.on("POST", kBrowse, std::move(route));
    }

    // The coroutine takes its own hold on the answers: the route that calls
    // it may be replaced while a held request waits.
    static Task<> answer(std::shared_ptr<BrowseAnswers> answers, const HttpServerRequest& request,
                         HttpResponder& responder) {
        QString key = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
        if (key.isEmpty()) {
            key = parseJson(QByteArrayView(request.body))[u"browseId"_s].textOr();
        }
        ++answers->waiting;
        while (answers->held.contains(key)) {
            co_await responder.delay(20ms);
        }
        --answers->waiting;
        if (const auto status = answers->refused.find(key); status != answers->refused.end()) {
            co_await responder.send(status->second, HttpHeaders(), QByteArray());
            co_return;
        }
        const auto found = answers->bodies.find(key);
        const bool known = found != answers->bodies.end();
        HttpHeaders headers;
        headers.add("Content-Type", "application/json");
        // A copy of its own for each answer: the stored body stays the test's.
        QByteArray body = known ? QByteArray(found->second.constData(), found->second.size()) : QByteArray("{}");
        co_await responder.send(known ? 200 : 404, std::move(headers), std::move(body));
    }

    // The browse ids and continuations asked of the fake, in order.
    // The browse pages asked for, in order; the home feed, which the Home
    // tab asks for when the window opens, is no page of these cases.
    QStringList browsed() {
        QStringList keys;
        for (const test::RecordedRequest& request : music().server.requestsTo(kBrowse)) {
            const QString token = QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(u"ctoken"_s);
            const QString key =
                token.isEmpty() ? parseJson(QByteArrayView(request.body))[u"browseId"_s].textOr() : token;
            if (key != u"FEmusic_home"_s) {
                keys.append(key);
            }
        }
        return keys;
    }

    // The search results for "loopback" on the Search tab, as a user gets
    // there, then a click on the row of that title; true once the browse
    // page has shown its answer.
    void openFromSearch(const QString& rowTitle) {
        QQuickItem* destination = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (destination = findItem(root_, u"rail1"_s)) != nullptr; }));
        click(window_, destination);
        QQuickItem* field = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (field = findItem(root_, u"searchField"_s)) != nullptr; }));
        click(window_, field);
        ASSERT_TRUE(test::runUntil([&] { return field->hasActiveFocus(); }, 3s));
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Backspace);
        typeText(window_, u"loopback"_s);
        QTest::keyClick(window_, Qt::Key_Return);
        QQuickItem* row = nullptr;
        ASSERT_TRUE(test::runUntil([&] {
            return (row = findItem(root_, u"itemTile"_s, [&](QQuickItem* tile) {
                        const auto* model = tile->property("model").value<QObject*>();
                        return model != nullptr && model->property("title").toString() == rowTitle;
                    })) != nullptr;
        })) << "no row of "
            << rowTitle.toStdString() << " in the results";
        // Tab moves on from the field, which closes its suggestions.
        QTest::keyClick(window_, Qt::Key_Tab);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"suggestions"_s) == nullptr; }, 3s));
        click(window_, row, 0.3);
        ASSERT_TRUE(test::runUntil([&] { return (page_ = findItem(root_, u"browsePage"_s)) != nullptr; }))
            << "no browse page";
        ASSERT_TRUE(waitForRest(window_, page_));
    }
    QQuickItem* item(const QString& name) { return findItem(page_, name); }
    // The song rows shown on the page.
    int songRows() {
        int rows = 0;
        findItem(page_, u"songTile"_s, [&](QQuickItem*) {
            ++rows;
            return false;
        });
        return rows;
    }
    bool waitForItem(const QString& name) {
        return test::runUntil([&] { return item(name) != nullptr; });
    }
    bool waitForTitle(const QString& title) { return waitForText(page_, u"browseTitle"_s, title); }

    // The page in both themes at these widths; ends light at 1280.
    void shootAllWays(const QString& name, std::initializer_list<int> widths = {1280, 700, 420}) {
        for (const bool dark : {false, true}) {
            setDarkTheme(dark);
            for (const int width : widths) {
                window_->resize(width, 800);
                comeToRest(page_);
                screenshot(window_, u"e2e-browse-%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width));
            }
        }
        setDarkTheme(false);
        window_->resize(1280, 800);
        comeToRest(page_);
    }

    std::shared_ptr<BrowseAnswers> answers_;
    QQuickItem* page_ = nullptr;
    QObject context_;
    QStringList messages_;
};

TEST_F(BrowsePageEndToEnd, AnAlbumFromTheResultsPlaysAllSavesToTheLibraryAndGoesBack) {
    TUNORA_NEED_SHARED_FIXTURES();
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Beatles '64"_s));
    ASSERT_TRUE(waitForTitle(u"Beatles '64 (Music from the Disney+ Documentary)"_s));
    EXPECT_EQ(browsed(), QStringList{u"MPREb_album"_s});
    ASSERT_TRUE(waitForItem(u"browseHeader"_s));
    EXPECT_TRUE(waitForText(page_, u"browseSubtitle"_s, u"Album • 2024"_s));
    ASSERT_TRUE(waitForItem(u"browseImage"_s));
    EXPECT_EQ(item(u"browseImage"_s)->width(), 250);
    EXPECT_EQ(item(u"browseImage"_s)->property("radius").toDouble(), 8);
    // The header's artwork comes from the fake image host.
    EXPECT_TRUE(test::runUntil([&] {
        for (const test::RecordedRequest& request : music().server.requests()) {
            if (request.path.startsWith(u"/art/8RU7XkSIHqO22k9xNdSdXX5esmCM1p57"_s)) {
                return true;
            }
        }
        return false;
    })) << "the header's artwork was never asked for";
    // The tracks: the page's only shelf, every row in one column.
    EXPECT_TRUE(test::runUntil([&] { return item(u"songTile"_s) != nullptr; }));
    shootAllWays(u"album"_s);

    // Play All: the message, then the album's queue plays.
    ASSERT_TRUE(waitForItem(u"playAll"_s));
    click(window_, item(u"playAll"_s));
    EXPECT_TRUE(test::runUntil([&] { return messages_.contains(u"Songs will start playing soon."_s); }));
    EXPECT_TRUE(waitForText(root_, u"miniPlayerTitle"_s, kTitle)) << "the queue did not start";
    ASSERT_FALSE(music().server.requestsTo(kNext).empty());
    const Value asked = parseJson(QByteArrayView(music().server.requestsTo(kNext).back().body));
    EXPECT_FALSE(asked[u"playlistId"_s].textOr().isEmpty());

    // The library toggle stores the record, with the endpoint that opens it.
    QQuickItem* toggle = item(u"libraryToggle"_s);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->property("iconName").toString(), u"library_add"_s);
    click(window_, toggle);
    ASSERT_TRUE(test::runUntil([&] { return messages_.contains(u"Added to Library"_s); }));
    EXPECT_TRUE(test::runUntil([&] { return toggle->property("iconName").toString() == u"library_add_check"_s; }));
    const Map& library = app::sl().get<services::LibraryService>().playlists();
    ASSERT_EQ(library.size(), 1);
    const Value record = library.items()[0].second;
    EXPECT_EQ(record[u"title"_s], Value(u"Beatles '64 (Music from the Disney+ Documentary)"_s));
    EXPECT_EQ(record[u"endpoint"_s][u"browseId"_s], Value(u"MPREb_album"_s));

    // Alt+Left: back from the page.
    QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(test::runUntil([&] { return findItem(root_, u"browsePage"_s) == nullptr; }));
    // The route lies on the Home branch, but back leads to the search that opened it.
    EXPECT_EQ(app::Router::instance().location(), u"/search"_s);

    // The saved record's endpoint opens the page again, as the library's card does.
    app::Router::instance().push(u"/browse"_s, app::toVariant(Map{{u"endpoint"_s, record[u"endpoint"_s]}}));
    ASSERT_TRUE(test::runUntil([&] { return (page_ = findItem(root_, u"browsePage"_s)) != nullptr; }));
    EXPECT_TRUE(waitForTitle(u"Beatles '64 (Music from the Disney+ Documentary)"_s));
    EXPECT_TRUE(test::runUntil([&] {
        const QQuickItem* shown = item(u"libraryToggle"_s);
        return shown != nullptr && shown->property("iconName").toString() == u"library_add_check"_s;
    })) << "the reopened page does not know it is saved";
}

TEST_F(BrowsePageEndToEnd, AnArtistShowsACircleAndItsShelvesAlsoInUrdu) {
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Quartet"_s));
    ASSERT_TRUE(waitForTitle(u"Loopback Quartet"_s));
    ASSERT_TRUE(waitForItem(u"browseImage"_s));
    const QQuickItem* image = item(u"browseImage"_s);
    EXPECT_DOUBLE_EQ(image->property("radius").toDouble(), image->width() / 2);
    // The first shelf a full column, the albums a row of cards.
    EXPECT_TRUE(test::runUntil([&] { return item(u"cardRow"_s) != nullptr && item(u"songTile"_s) != nullptr; }));
    // No playlist: no buttons.
    EXPECT_EQ(item(u"playAll"_s), nullptr);
    EXPECT_EQ(item(u"libraryToggle"_s), nullptr);
    // Several lines of description: the first alone.
    EXPECT_TRUE(
        waitForText(item(u"browseDescription"_s), u"expandableBody"_s, u"A quartet that plays only on 127.0.0.1."_s));
    shootAllWays(u"artist"_s);

    l10n::applyInterfaceLanguage(u"ur"_s);
    for (const int width : {1280, 420}) {
        window_->resize(width, 800);
        comeToRest(page_);
        screenshot(window_, u"e2e-browse-artist-urdu-%1"_s.arg(width));
    }
    l10n::applyInterfaceLanguage(u"en"_s);
    window_->resize(1280, 800);
}

TEST_F(BrowsePageEndToEnd, APlaylistPagesToItsEndWithOneRequestAPage) {
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Mix"_s));
    ASSERT_TRUE(waitForTitle(u"Loopback Mix"_s));
    // The first page and the page after it, which the client follows itself.
    EXPECT_TRUE(test::runUntil([&] { return browsed().size() >= 2; }));
    EXPECT_EQ(browsed().mid(0, 2), QStringList({u"VLPLloopback"_s, u"PL2"_s}));
    QQuickItem* content = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (content = item(u"browseContent"_s)) != nullptr; }));
    comeToRest(page_);
    // To the very end of the scroll (the last page may have come already:
    // shelves shorter than the view ask for it themselves).
    for (int i = 0; i < 5; ++i) {
        QMetaObject::invokeMethod(content, "positionViewAtEnd");
        QTest::qWait(100);
    }
    EXPECT_TRUE(test::runUntil([&] { return browsed().size() >= 3; })) << browsed().join(u' ').toStdString();
    EXPECT_EQ(browsed(), (QStringList{u"VLPLloopback"_s, u"PL2"_s, u"PL3"_s}));
    int rows = 0;
    EXPECT_TRUE(test::runUntil([&] {
        rows = 0;
        findItem(page_, u"songTile"_s, [&](QQuickItem*) {
            ++rows;
            return false;
        });
        return rows == 6;
    })) << rows
        << " rows";
    // Past the last page nothing more is asked.
    for (int i = 0; i < 3; ++i) {
        QMetaObject::invokeMethod(content, "positionViewAtEnd");
        QTest::qWait(100);
    }
    EXPECT_EQ(browsed().size(), 3);
    window_->resize(1280, 800);
}

TEST_F(BrowsePageEndToEnd, MarkupAndVeryLongTextShowAsWrittenAndLoadNothing) {
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Markup Mix"_s));
    ASSERT_TRUE(waitForTitle(u"<b>Bold</b> <img src=\"http://8.8.8.8/x.png\"> & title"_s));
    ASSERT_TRUE(waitForItem(u"browseDescription"_s));
    QQuickItem* body = findItem(item(u"browseDescription"_s), u"expandableBody"_s);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->property("text").toString().startsWith(u"<a href=\"http://8.8.8.8/\">Click</a>"_s));
    EXPECT_TRUE(body->property("truncated").toBool());
    shootAllWays(u"hostile"_s);

    // "Show More" opens the whole first line, "Show Less" closes it again.
    QQuickItem* link = findItem(item(u"browseDescription"_s), u"expandableLink"_s);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->property("text").toString(), u"Show More"_s);
    click(window_, link);
    EXPECT_TRUE(test::runUntil([&] { return !body->property("truncated").toBool(); }));
    EXPECT_EQ(link->property("text").toString(), u"Show Less"_s);
    screenshot(window_, u"e2e-browse-hostile-expanded"_s);
    click(window_, link);
    EXPECT_TRUE(test::runUntil([&] { return body->property("truncated").toBool(); }));
}

TEST_F(BrowsePageEndToEnd, TheCardsButtonsAnswerTheKeyboardAndThePlaylistWindowTogglesTheCard) {
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Mix"_s));
    ASSERT_TRUE(waitForTitle(u"Loopback Mix"_s));
    ASSERT_TRUE(waitForItem(u"libraryToggle"_s));
    QQuickItem* toggle = item(u"libraryToggle"_s);
    // Tab walks to the library toggle; Space presses it.
    for (int i = 0; i < 40 && !toggle->hasActiveFocus(); ++i) {
        QTest::keyClick(window_, Qt::Key_Tab);
    }
    ASSERT_TRUE(toggle->hasActiveFocus()) << "Tab never reaches the library toggle";
    QTest::keyClick(window_, Qt::Key_Space);
    // The icon flips once the library has the playlist; the message can
    // wait behind others in the bottom message queue on a busy machine.
    EXPECT_TRUE(test::runUntil([&] { return toggle->property("iconName").toString() == u"library_add_check"_s; }));
    ASSERT_TRUE(test::runUntil([&] { return messages_.contains(u"Added to Library"_s); }, 30s));

    // On to the more button; Enter opens the playlist window, whose library
    // row removes the playlist and flips the card's icon.
    QQuickItem* more = item(u"browseMore"_s);
    for (int i = 0; i < 5 && !more->hasActiveFocus(); ++i) {
        QTest::keyClick(window_, Qt::Key_Tab);
    }
    ASSERT_TRUE(more->hasActiveFocus());
    QTest::keyClick(window_, Qt::Key_Return);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (row = findItem(root_, u"libraryRow"_s)) != nullptr; }))
        << "no playlist window";
    screenshot(window_, u"e2e-browse-playlist-window"_s);
    click(window_, row);
    // Removing asks first: the confirm sheet's done button.
    QQuickItem* done = nullptr;
    if (test::runUntil([&] { return (done = findItem(root_, u"confirmDone"_s)) != nullptr; }, 3s)) {
        click(window_, done);
    }
    EXPECT_TRUE(test::runUntil([&] { return messages_.contains(u"Removed from Library"_s); }));
    EXPECT_TRUE(test::runUntil([&] { return toggle->property("iconName").toString() == u"library_add"_s; }))
        << "the card did not follow the library";
    QTest::keyClick(window_, Qt::Key_Escape);
}

TEST_F(BrowsePageEndToEnd, ARefusedPageSaysSoAndItsRetryLoadsIt) {
    answers_->refused[u"UCartist"_s] = 500;
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Quartet"_s));
    // Not a blank page: the failure and a Retry.
    ASSERT_TRUE(waitForText(page_, u"browseError"_s, u"This page could not be loaded."_s));
    QQuickItem* retry = item(u"browseRetry"_s);
    ASSERT_NE(retry, nullptr) << "no Retry on the failed page";
    EXPECT_EQ(item(u"browseContent"_s), nullptr);
    EXPECT_EQ(item(u"browseLoading"_s), nullptr);
    shootAllWays(u"refused"_s, {1280, 420});
    l10n::applyInterfaceLanguage(u"ur"_s);
    comeToRest(page_);
    screenshot(window_, u"e2e-browse-refused-urdu-1280"_s);
    l10n::applyInterfaceLanguage(u"en"_s);

    // The service answers again: Retry loads the page, and the failure goes.
    answers_->refused.clear();
    retry = item(u"browseRetry"_s);
    ASSERT_NE(retry, nullptr);
    click(window_, retry);
    ASSERT_TRUE(waitForTitle(u"Loopback Quartet"_s)) << "Retry did not load the page";
    EXPECT_TRUE(test::runUntil([&] { return songRows() > 0; })) << "no rows after Retry";
    EXPECT_EQ(item(u"browseError"_s), nullptr);
    EXPECT_EQ(item(u"browseRetry"_s), nullptr);
    EXPECT_EQ(browsed(), (QStringList{u"UCartist"_s, u"UCartist"_s}));
}

TEST_F(BrowsePageEndToEnd, ANextPageThatCannotBeReadKeepsTheRowsShown) {
    // A shelf of no known form: the next page cannot be read.
    answers_->bodies[u"PL3"_s] = R"({"continuationContents": {"sectionListContinuation": {"contents": [
        {"musicCarouselShelfRenderer": {"contents": []}}]}}})";
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Mix"_s));
    ASSERT_TRUE(waitForTitle(u"Loopback Mix"_s));
    ASSERT_TRUE(test::runUntil([&] { return songRows() == 5; })) << songRows() << " rows";
    QQuickItem* content = item(u"browseContent"_s);
    ASSERT_NE(content, nullptr);
    comeToRest(page_);
    // To the very end (or the page asks by itself, being short).
    for (int i = 0; i < 20 && !browsed().contains(u"PL3"_s); ++i) {
        turnWheel(window_, content, -240);
        QTest::qWait(50);
    }
    ASSERT_TRUE(test::runUntil([&] { return browsed().contains(u"PL3"_s); })) << "the end asked for no next page";
    test::runUntil([] { return false; }, 300ms);
    // The rows stay, with the bar's title, and no failure replaces them.
    EXPECT_EQ(songRows(), 5);
    EXPECT_EQ(item(u"browseError"_s), nullptr);
    EXPECT_TRUE(waitForTitle(u"Loopback Mix"_s));
    EXPECT_NE(item(u"browseContent"_s), nullptr);
    shootAllWays(u"next-page-failed"_s, {1280, 420});
    // No further pages are asked for.
    for (int i = 0; i < 5; ++i) {
        turnWheel(window_, content, -240);
        QTest::qWait(50);
    }
    EXPECT_EQ(browsed().count(u"PL3"_s), 1);
}

TEST_F(BrowsePageEndToEnd, APageClosedWhileItsAnswerIsHeldStaysClosedWhenItComes) {
    answers_->held.insert(u"UCartist"_s);
    ASSERT_NO_FATAL_FAILURE(openFromSearch(u"Loopback Quartet"_s));
    ASSERT_TRUE(waitForItem(u"browseLoading"_s));
    ASSERT_TRUE(test::runUntil([&] { return answers_->waiting == 1; }));
    QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"browsePage"_s) == nullptr; }));
    answers_->held.clear();
    ASSERT_TRUE(test::runUntil([&] { return answers_->waiting == 0; }));
    test::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(findItem(root_, u"browsePage"_s), nullptr);
    EXPECT_EQ(app::Router::instance().location(), u"/search"_s);
}

}  // namespace
}  // namespace tunora::e2e
