// The search and the suggestions against a fake service.

#include "client_test_kit.h"
#include "support/event_loop.h"
#include "test_data.h"

#include <gtest/gtest.h>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::handMade;
using test::json;
using tunora::test::FakeRoute;
using tunora::test::run;

// Adds nothing to the base fixture, which supplies makeClient, service and searchHistory. It only
// gives these tests a suite name of their own.
class SearchClientTest : public test::ClientTest {};

TEST_F(SearchClientTest, SearchPostsTheQueryTheFilterOrTheEndpoint) {
    const auto client = makeClient();
    const Value& answers = handMade(u"search.json"_s);
    service.answer(u"search"_s, answers["songsPage"]);
    // The third argument ties this answer to requests that carry the token NEXT. Searches without
    // a token get songsPage.
    service.answer(u"search"_s, answers["continuedShelf"], u"NEXT"_s);

    const SearchResult plain = run(client->search(u"daft punk"_s));
    EXPECT_TRUE(plain["continuation"].isNull());
    EXPECT_FALSE(plain["sections"].toList().isEmpty());
    // The result is dropped because only the posted body matters here. It is the second entry in
    // the list compared below.
    run(client->search(u"daft punk"_s, {.filter = u"songs"_s}));

    const Value link = json(R"({"query": "daft punk", "params": "LINK"})");
    // The same songsPage now yields a continuation, because the search goes by an endpoint. The
    // empty query is harmless, since the link brings its own.
    const SearchResult more = run(client->search(u""_s, {.endpoint = link}));
    EXPECT_EQ(more["continuation"], Value(u"&ctoken=NEXT&continuation=NEXT"_s));
    const SearchResult next =
        run(client->search(u""_s, {.endpoint = link, .additionalParams = more["continuation"].toText()}));
    EXPECT_EQ(next["continuation"], Value(u"&ctoken=MORE&continuation=MORE"_s));
    EXPECT_EQ(next["sections"][0]["viewType"], Value(u"COLUMN"_s));

    EXPECT_EQ(service.posted(u"search"_s),
              (std::vector<Value>{
                  test::contextThenBody(R"({"query": "daft punk"})"),
                  test::contextThenBody(R"({"params": "EgWKAQIIAWoMEA4QChADEAQQCRAF", "query": "daft punk"})"),
                  test::contextThenBody(R"({"query": "daft punk", "params": "LINK"})"),
                  test::contextThenBody(R"({"query": "daft punk", "params": "LINK"})"),
              }));
    // The token travels in the URL and not in the body, which is why the last two bodies above are
    // equal. The string starts with an ampersand, so it follows the key directly.
    EXPECT_EQ(service.requests()[3].query, "alt=json&key=test-key&ctoken=NEXT&continuation=NEXT");
}

TEST_F(SearchClientTest, SearchRefusesAFilterBeforeAskingAndGivesNothingForAFailure) {
    const auto client = makeClient();
    // The filter is checked before anything is sent, so the list of requests stays empty.
    EXPECT_THROW(run(client->search(u"q"_s, {.filter = u"profiles"_s})), ProgramError);
    EXPECT_TRUE(service.requests().empty());

    service.on("POST", u"/youtubei/v1/search"_s, FakeRoute{.status = 500});
    // A failed request comes back as an empty result and does not throw.
    EXPECT_EQ(run(client->search(u"q"_s)), SearchResult());
}

TEST_F(SearchClientTest, SuggestionsPutThePastQueriesFirstInTheirOrder) {
    const auto client = makeClient();
    // Read at each call, not when the client was made.
    searchHistory = {u"DAFT PUNK live"_s, u"Daft Punk"_s, u"Queen"_s};
    service.answer(u"music/get_search_suggestions"_s, handMade(u"suggestions.json"_s));
    const auto texts = [](const List& suggestions) {
        QStringList out;
        for (const Value& s : suggestions) {
            // Artist rows have no query, so their title stands in.
            out << (s["isHistory"] == Value(true) ? u"past: "_s : u""_s) + s["query"].textOr(s["title"].textOr({}));
        }
        return out;
    };

    EXPECT_EQ(texts(run(client->getSearchSuggestions(u""_s))),
              (QStringList{"past: DAFT PUNK live", "past: Daft Punk", "past: Queen"}));
    EXPECT_TRUE(service.requests().empty());

    // Queen does not match and drops out. Daft Punk appears twice, once as a past query and once
    // as the service's artist row, and the two are not merged.
    EXPECT_EQ(texts(run(client->getSearchSuggestions(u"daft"_s))),
              (QStringList{"past: DAFT PUNK live", "past: Daft Punk", "daft punk get lucky", "Daft Punk"}));
    EXPECT_EQ(service.posted(u"music/get_search_suggestions"_s)[0], test::bodyWithContext(R"({"input": "daft"})"));

    service.on("POST", u"/youtubei/v1/music/get_search_suggestions"_s, FakeRoute{.status = 500});
    // With the service failing, the past queries that match still come back.
    EXPECT_EQ(texts(run(client->getSearchSuggestions(u"queen"_s))), QStringList{u"past: Queen"_s});
}

}  // namespace
}  // namespace tunora::devuduv
