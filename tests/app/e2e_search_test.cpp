// The search page as a user drives it through the real window: the clear
// button, what the page shows while a search runs, for an answer without
// results and for a failed one, and the suggestion list under the field
// (Escape, a click elsewhere, the way back to the page, the arrow keys).
//
// Screenshots of the loading, empty and failed page at 1280 and 420 wide in
// both themes are written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/pages/search/search_cubit.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/settings/settings_manager.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Texts in failure messages as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kSearch = u"/youtubei/v1/search"_s;
const QString kSuggestions = u"/youtubei/v1/music/get_search_suggestions"_s;

// The program starts once per process, so the cases share one: the first
// starts it, and each begins on the Search tab with an empty field, the
// fakes' usual answers, no search history and the light theme at 1280 wide.
class SearchPageEndToEnd : public SharedSessionTest<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SharedSessionTest::SetUp());
        music().server.on("POST", kSearch, FakeMusicService::json(music().searchAnswer()));
        music().server.on("POST", kSuggestions, FakeMusicService::json("{}"));
        music().server.clearRequests();
        test::run(larder::Larder().box(u"SEARCH_HISTORY"_s)->clear());
    }
    FakeMusicService& music() { return session_->music(); }

    // Opens the Search tab as a user does; the field has the focus and is
    // empty.
    void openSearch() {
        // The rail comes back a moment after a narrow layout.
        QQuickItem* destination = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (destination = findItem(root_, u"rail1"_s)) != nullptr; }))
            << "no rail";
        click(window_, destination);
        ASSERT_TRUE(test::runUntil([&] { return (field_ = findItem(root_, u"searchField"_s)) != nullptr; }))
            << "the search page shows no search field";
        click(window_, field_);
        ASSERT_TRUE(test::runUntil([&] { return field_->hasActiveFocus(); }, 3s)) << "the field takes no focus";
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Backspace);
        ASSERT_EQ(field_->property("text").toString(), QString());
        holder_ = findItem(root_, u"searchPage"_s)->findChild<app::SearchCubit*>();
        ASSERT_NE(holder_, nullptr);
        ASSERT_TRUE(settled());
    }
    // The Search tab with "loop" typed: the service's three suggestions for
    // it under the field.
    void openSuggestions() {
        music().server.on("POST", kSuggestions,
                          FakeMusicService::json(test::readFile(QStringLiteral(TUNORA_E2E_DATA "/suggestions.json"))));
        ASSERT_NO_FATAL_FAILURE(openSearch());
        ASSERT_NO_FATAL_FAILURE(typeForSuggestions(u"loop"_s));
        ASSERT_EQ(suggestionRows(), 3) << "no suggestions under the field";
    }
    // Types `text` and waits until the suggestions for all of it are shown.
    void typeForSuggestions(const QString& text) {
        type(text);
        ASSERT_TRUE(test::runUntil([&] {
            for (const test::RecordedRequest& request : music().server.requestsTo(kSuggestions)) {
                if (parseJson(QByteArrayView(request.body))[u"input"_s].textOr() == field_->property("text")) {
                    return true;
                }
            }
            return false;
        })) << "no suggestions asked for the whole text";
        ASSERT_TRUE(settled());
    }
    void type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(window_, c.toLatin1());
        }
    }
    void key(Qt::Key key) { QTest::keyClick(window_, key); }
    // Every request of the holder has been answered.
    bool settled() {
        return test::runUntil([&] { return holder_->requestsUnderWay() == 0; });
    }
    QStringList searchedQueries() {
        QStringList queries;
        for (const test::RecordedRequest& request : music().server.requestsTo(kSearch)) {
            queries.append(parseJson(QByteArrayView(request.body))[u"query"_s].textOr());
        }
        return queries;
    }
    bool suggestionsShown() { return findItem(root_, u"suggestions"_s) != nullptr; }
    int suggestionRows() {
        int rows = 0;
        findItem(root_, u"textSuggestion"_s, [&](QQuickItem*) {
            ++rows;
            return false;
        });
        return rows;
    }
    // The page in both themes, wide and narrow; ends light at 1280.
    void shootAllWays(const QString& name) {
        for (const bool dark : {false, true}) {
            setDarkTheme(dark);
            for (const int width : {1280, 420}) {
                window_->resize(width, 800);
                comeToRest(field_);
                screenshot(window_, u"e2e-search-%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width));
            }
        }
        setDarkTheme(false);
        window_->resize(1280, 800);
    }

    QQuickItem* field_ = nullptr;
    app::SearchCubit* holder_ = nullptr;
};

TEST_F(SearchPageEndToEnd, AfterTheClearButtonTheKeysAreTheFields) {
    ASSERT_NO_FATAL_FAILURE(openSearch());
    type(u"first"_s);
    click(window_, findItem(field_, u"clearButton"_s));
    EXPECT_EQ(field_->property("text").toString(), QString());
    EXPECT_TRUE(field_->hasActiveFocus()) << "the focus did not come back to the field";

    // Two words: the space between them is a letter of the query.
    type(kQuery);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return !music().server.requestsTo(kSearch).empty(); })) << "no search request";
    EXPECT_EQ(searchedQueries(), QStringList{kQuery});
    EXPECT_TRUE(test::runUntil([&] { return findItem(root_, u"songTile"_s) != nullptr; }));
}

TEST_F(SearchPageEndToEnd, ASlowSearchShowsTheLoadingRingUntilItsAnswer) {
    // The answer waits until the test lets it go.
    auto release = std::make_shared<bool>(false);
    test::FakeRoute held;
    held.handler = [release, body = music().searchAnswer()](const HttpServerRequest&,
                                                            HttpResponder& responder) -> Task<> {
        while (!*release) {
            co_await responder.delay(50ms);
        }
        HttpHeaders headers;
        headers.add("Content-Type", "application/json");
        co_await responder.send(200, std::move(headers), body);
    };
    music().server.on("POST", kSearch, std::move(held));

    ASSERT_NO_FATAL_FAILURE(openSearch());
    EXPECT_EQ(findItem(root_, u"searchLoading"_s), nullptr) << "a ring before anything was searched";
    type(kQuery);
    key(Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return !music().server.requestsTo(kSearch).empty(); })) << "no search request";
    EXPECT_NE(findItem(root_, u"searchLoading"_s), nullptr) << "no loading ring while the search runs";
    shootAllWays(u"loading"_s);

    *release = true;
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"songTile"_s) != nullptr; })) << "no results";
    EXPECT_EQ(findItem(root_, u"searchLoading"_s), nullptr) << "the ring stays over the results";
}

TEST_F(SearchPageEndToEnd, AnAnswerWithoutResultsShowsTheServicesMessage) {
    music().server.on("POST", kSearch,
                      FakeMusicService::json(test::readFile(QStringLiteral(TUNORA_E2E_DATA "/no_results.json"))));
    ASSERT_NO_FATAL_FAILURE(openSearch());
    type(u"zzqx"_s);
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForText(root_, u"searchEmpty"_s, u"No results found"_s)) << "no word of the empty answer";
    EXPECT_EQ(findItem(root_, u"searchError"_s), nullptr);
    shootAllWays(u"empty"_s);
}

TEST_F(SearchPageEndToEnd, AFailedSearchOffersRetryWhichSearchesAgain) {
    music().server.on("POST", kSearch, {.status = 500, .body = "{\"error\": {\"code\": 500}}"});
    ASSERT_NO_FATAL_FAILURE(openSearch());
    type(kQuery);
    key(Qt::Key_Return);
    QQuickItem* retry = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (retry = findItem(root_, u"searchRetry"_s)) != nullptr; }))
        << "no Retry under the failure";
    QQuickItem* error = findItem(root_, u"searchError"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->property("text").toString(), u"The music service sent no search results."_s);
    EXPECT_EQ(retry->property("text").toString(), u"Retry"_s);
    shootAllWays(u"failed"_s);

    // The service answers again: Retry brings the results of the same query.
    music().server.on("POST", kSearch, FakeMusicService::json(music().searchAnswer()));
    click(window_, findItem(root_, u"searchRetry"_s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"songTile"_s) != nullptr; })) << "no results";
    EXPECT_EQ(searchedQueries(), (QStringList{kQuery, kQuery}));
    EXPECT_EQ(findItem(root_, u"searchRetry"_s), nullptr);
}

TEST_F(SearchPageEndToEnd, EscapeAClickElsewhereAndTheWayBackLeaveTheSuggestionsClosed) {
    ASSERT_NO_FATAL_FAILURE(openSuggestions());
    key(Qt::Key_Escape);
    EXPECT_FALSE(suggestionsShown()) << "Escape left the list open";
    EXPECT_TRUE(field_->hasActiveFocus());

    // Typing on opens it again; a click on the empty page closes it.
    type(u"b"_s);
    ASSERT_TRUE(test::runUntil([&] { return suggestionsShown(); })) << "typing did not open the list again";
    QTest::mouseClick(window_, Qt::LeftButton, {}, QPoint(640, 700));
    EXPECT_FALSE(suggestionsShown()) << "a click elsewhere left the list open";

    // A click into the field turns to it again.
    click(window_, field_, 0.3);
    ASSERT_TRUE(test::runUntil([&] { return suggestionsShown(); })) << "a click into the field opened nothing";

    // Search, go on to a "more" page and back: the field has the focus
    // again, the list stays closed over the results.
    key(Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"songTile"_s) != nullptr; })) << "no results";
    const Map endpoint{{u"query"_s, u"loopb"_s}, {u"params"_s, u"SONGS"_s}};
    app::Router::instance().push(u"/search"_s, app::toVariant(Map{{u"endpoint"_s, endpoint}, {u"isMore"_s, true}}));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"searchField"_s) == nullptr; })) << "no page pushed";
    ASSERT_TRUE(app::Router::instance().pop());
    ASSERT_TRUE(test::runUntil([&] { return field_->hasActiveFocus(); })) << "the field is not focused again";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(suggestionsShown()) << "the suggestions opened over the results";
    EXPECT_NE(findItem(root_, u"songTile"_s), nullptr);
}

TEST_F(SearchPageEndToEnd, TheArrowKeysWalkTheSuggestionsAndEnterPicksOne) {
    ASSERT_NO_FATAL_FAILURE(openSuggestions());
    // The title of the row the highlight lies under, or "".
    const auto highlighted = [&] {
        QQuickItem* mark = findItem(root_, u"suggestionHighlight"_s);
        const auto* row = mark == nullptr ? nullptr : mark->parentItem()->property("item").value<QQuickItem*>();
        return row == nullptr ? QString() : row->property("title").toString();
    };
    EXPECT_EQ(highlighted(), QString()) << "a suggestion is pointed at before any arrow";
    key(Qt::Key_Down);
    EXPECT_EQ(highlighted(), u"loopback tone"_s);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // the last stays pointed at
    EXPECT_EQ(highlighted(), u"loopback live"_s);
    key(Qt::Key_Up);
    EXPECT_EQ(highlighted(), u"loopback ensemble"_s);
    screenshot(window_, u"e2e-search-suggestion-pointed-1280"_s);
    EXPECT_EQ(highlighted(), u"loopback ensemble"_s);

    key(Qt::Key_Return);
    ASSERT_TRUE(test::runUntil([&] { return !music().server.requestsTo(kSearch).empty(); })) << "no search request";
    EXPECT_EQ(searchedQueries(), QStringList{u"loopback ensemble"_s});
    EXPECT_EQ(field_->property("text").toString(), u"loopback ensemble"_s);
    EXPECT_FALSE(suggestionsShown());
}

}  // namespace
}  // namespace tunora::e2e
