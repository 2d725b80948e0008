/*
 * Checks the pure functions behind the search, with no client or service: the filter's parameter,
 * the request body, the parsing of an answer into sections and a continuation, and the merging of
 * suggestions with past queries. The answers come mostly from hand-made fixtures, and tests that
 * need another shape edit a deep copy, so the shared fixture stays as it was. The flag given to
 * parseSearchResponse says whether the search went by an endpoint, and only then is a continuation
 * reported. An empty answer gives an empty result, while a misshapen one throws ProgramError.
 */
#include "devuduv/mixins/search.h"
#include "devuduv/helpers/helpers.h"

#include "test_data.h"

#include <gtest/gtest.h>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::handMade;
using test::json;

// Returns a reference into the fixture, not a copy, so a test that wants to change a page must
// call deepCopy first.
const Value& answers() { return handMade(u"search.json"_s); }

TEST(SearchParams, OneParameterPerFilter) {
    // The table is wider than what a search admits: profiles, podcasts and episodes have a
    // parameter here, yet searchRequestBody does not list them among its valid filters. The
    // community_playlists and my_playlists rows share one parameter.
    const std::pair<const char*, const char*> rows[] = {
        {"songs", "EgWKAQIIAWoMEA4QChADEAQQCRAF"},
        {"videos", "EgWKAQIQAWoMEA4QChADEAQQCRAF"},
        {"albums", "EgWKAQIYAWoMEA4QChADEAQQCRAF"},
        {"artists", "EgWKAQIgAWoMEA4QChADEAQQCRAF"},
        {"profiles", "EgWKAQJYAWoMEA4QChADEAQQCRAF"},
        {"podcasts", "EgWKAQJQAWoMEA4QChADEAQQCRAF"},
        {"episodes", "EgWKAQJIAWoMEA4QChADEAQQCRAF"},
        {"playlists", "Eg-KAQwIABAAGAAgACgBMABqChAEEAMQCRAFEAo%3D"},
        {"featured_playlists", "EgeKAQQoADgBagwQDhAKEAMQBBAJEAU%3D"},
        {"community_playlists", "EgeKAQQoAEABagwQDhAKEAMQBBAJEAU%3D"},
        {"my_playlists", "EgeKAQQoAEABagwQDhAKEAMQBBAJEAU%3D"},
    };
    for (const auto& [filter, params] : rows) {
        EXPECT_EQ(getSearchParams(QString::fromUtf8(filter)), std::optional<QString>(QString::fromUtf8(params)))
            << filter;
    }
    // No filter is a valid case and gives no parameter, whereas an unknown name throws.
    EXPECT_EQ(getSearchParams(std::nullopt), std::nullopt);
    EXPECT_THROW(getSearchParams(u"moods"_s), ProgramError);
}

TEST(SearchRequestBody, QueryOrEndpointOverTheContext) {
    const Map context{{u"context"_s, json(R"({"client": {"clientName": "WEB_REMIX"}, "user": {}})")}};
    const Map plain = searchRequestBody(context, u"daft punk"_s, Value(), std::nullopt);
    EXPECT_EQ(Value(plain), json(R"({"context": {"client": {"clientName": "WEB_REMIX"}, "user": {}},
                                     "query": "daft punk"})"));
    // The body must be a map of its own. If the query were written into the caller's context, it
    // would still be there when the next body is built from the same context, as happens below.
    EXPECT_FALSE(plain.identical(context));

    // The keys are compared as a list, so their order counts too: the filter's parameter goes in
    // before the query.
    EXPECT_EQ(searchRequestBody(context, u"q"_s, Value(), u"songs"_s).keys(),
              (QStringList{"context", "params", "query"}));

    // A shelf's search link replaces the filter's parameter and the query.
    const Value endpoint = json(R"({"query": "from the link", "params": "LINK"})");
    EXPECT_EQ(Value(searchRequestBody(context, u""_s, endpoint, u"songs"_s)),
              json(R"({"context": {"client": {"clientName": "WEB_REMIX"}, "user": {}},
                       "params": "LINK", "query": "from the link"})"));
}

TEST(SearchRequestBody, RefusesFiltersOutsideTheAdmittedList) {
    // The first two names have a parameter in the table above but are still refused. Songs shows
    // that case matters, and the empty string shows that only nullopt means no filter.
    for (const QString& filter : {u"profiles"_s, u"podcasts"_s, u"Songs"_s, u""_s}) {
        try {
            searchRequestBody({}, u"q"_s, Value(), filter);
            // Reached only if nothing was thrown. The try block stands in for EXPECT_THROW so that
            // the message can be read as well.
            ADD_FAILURE() << filter.toStdString();
        } catch (const ProgramError& e) {
            // The whole text is compared, so admitting another filter or changing their order
            // means updating this string.
            EXPECT_EQ(e.message(),
                      u"Invalid filter provided. Please use one of the following filters or leave out the "
                      "parameter: albums, artists, playlists, community_playlists, featured_playlists, songs, "
                      "videos"_s);
        }
    }
}

TEST(SearchResponse, TopResultCardComesFirstAsASectionOfItsOwn) {
    const SearchResult result = parseSearchResponse(answers()["cardAndShelves"], false);
    EXPECT_EQ(result.keys(), (QStringList{"continuation", "sections"}));
    const List sections = result["sections"].toList();
    ASSERT_EQ(sections.size(), 2);  // the unknown entry gives nothing

    const Value& card = sections[0];
    // The card's section has neither a title nor a link to a search of its own.
    EXPECT_EQ(card.toMap().keys(), QStringList{"contents"});
    ASSERT_EQ(card["contents"].toList().size(), 2);
    const Value& top = card["contents"][0];
    // Keys keep the order in which they were inserted, so this list also pins the order in which
    // the parser fills the item.
    EXPECT_EQ(top.toMap().keys(), (QStringList{"thumbnails", "title", "videoId", "type", "subtitle", "artists", "album",
                                               "playlistId", "playlistRadioId"}));
    EXPECT_EQ(top["title"], Value(u"Song"_s));
    EXPECT_EQ(top["videoId"], Value(u"vtop"_s));
    EXPECT_EQ(top["type"], Value(u"SONG"_s));
    EXPECT_EQ(top["subtitle"], Value(u"Song • Artist A • Album X"_s));
    EXPECT_EQ(top["artists"][0]["name"], Value(u"Artist A"_s));
    EXPECT_EQ(top["album"]["name"], Value(u"Album X"_s));
    // The playlist ids come from the card's buttons. Without buttons they are left out, as a later
    // test checks.
    EXPECT_EQ(top["playlistId"], Value(u"RDAOshuffle"_s));
    EXPECT_EQ(top["playlistRadioId"], Value(u"RDAMVMvtop"_s));
    // Rows held inside the card follow the top result within the same section.
    EXPECT_EQ(card["contents"][1]["title"], Value(u"Shelf song"_s));

    EXPECT_EQ(sections[1]["title"], Value(u"Songs"_s));
    EXPECT_TRUE(result["continuation"].isNull());
}

TEST(SearchResponse, ContinuationOnlyForASearchByEndpoint) {
    const Value& page = answers()["songsPage"];
    // The page does name a next page, but a search by plain query does not report it. The next
    // line parses the same page with the flag set and gets the token.
    EXPECT_TRUE(parseSearchResponse(page, false)["continuation"].isNull());
    EXPECT_EQ(parseSearchResponse(page, true)["continuation"], Value(u"&ctoken=NEXT&continuation=NEXT"_s));

    const SearchResult next = parseSearchResponse(answers()["continuedShelf"], true);
    EXPECT_EQ(next["continuation"], Value(u"&ctoken=MORE&continuation=MORE"_s));
    const List sections = next["sections"].toList();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].toMap().keys(), (QStringList{"title", "contents", "viewType"}));
    // The title key is present but null: a continued shelf carries on an earlier one and has no
    // heading to show.
    EXPECT_TRUE(sections[0]["title"].isNull());
    EXPECT_EQ(sections[0]["viewType"], Value(u"COLUMN"_s));
    EXPECT_EQ(sections[0]["contents"][0]["videoId"], Value(u"vs"_s));
}

TEST(SearchResponse, ContinuationsInTheNewerForm) {
    // The first page's shelf ends its rows with the item naming the next page.
    const Value page = answers()["songsPage"].deepCopy();
    // A reference into the copied page, so the edits below change what parseSearchResponse then
    // reads.
    const Value& shelf = nav(page, {u"contents"_s, u"tabbedSearchResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s,
                                    u"content"_s, u"sectionListRenderer"_s, u"contents"_s, 0, u"musicShelfRenderer"_s});
    // With the older form of the token gone, NEXT can only be found in the item appended next.
    shelf.toMap().remove(u"continuations"_s);
    shelf["contents"].toList().append(test::continuationItem(u"NEXT"_s));
    const SearchResult first = parseSearchResponse(page, true);
    EXPECT_EQ(first["continuation"], Value(u"&ctoken=NEXT&continuation=NEXT"_s));
    // The item naming the next page is not counted as a row, so the one song remains.
    EXPECT_EQ(first["sections"][0]["contents"].toList().size(), 1);

    // The next page appends rows to that shelf: an untitled column, and the page after.
    const Value& row = shelf["contents"][0];
    // The same row is passed twice and both are kept, since rows are not checked for duplicates.
    const SearchResult next = parseSearchResponse(test::appendedContinuation({row, row}, u"MORE"_s), true);
    EXPECT_EQ(next["continuation"], Value(u"&ctoken=MORE&continuation=MORE"_s));
    const List sections = next["sections"].toList();
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].toMap().keys(), (QStringList{"title", "contents", "viewType"}));
    EXPECT_EQ(sections[0]["viewType"], Value(u"COLUMN"_s));
    EXPECT_EQ(sections[0]["contents"].toList().size(), 2);

    // With no token given there is no item for a next page, and the null continuation marks the
    // end.
    const SearchResult last = parseSearchResponse(test::appendedContinuation({row}), true);
    EXPECT_TRUE(last["continuation"].isNull());
    EXPECT_EQ(last["sections"][0]["contents"].toList().size(), 1);
}

TEST(SearchResponse, TopResultButtonsItCannotTellGiveNothing) {
    const Value answer = answers()["cardAndShelves"].deepCopy();
    const Value& card =
        nav(answer, {u"contents"_s, u"tabbedSearchResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                     u"sectionListRenderer"_s, u"contents"_s, 0, u"musicCardShelfRenderer"_s});
    List buttons = card["buttons"].toList();
    // The odd buttons go ahead of the real ones. This one has an object where the icon's name
    // should be text, so its playlist id must not be taken in place of RDAOshuffle.
    buttons.insert(0, json(R"({"buttonRenderer": {"icon": {"iconType": {"name": "MUSIC_SHUFFLE"}},
        "command": {"watchPlaylistEndpoint": {"playlistId": "odd"}}}})"));
    // Here the icon's type is a number and there is no command at all. The parser has to pass over
    // it and still reach the real buttons behind it.
    buttons.insert(1, json(R"({"buttonRenderer": {"icon": {"iconType": 7}}})"));
    const Value top = parseSearchResponse(answer, false)["sections"][0]["contents"][0];
    EXPECT_EQ(top["playlistId"], Value(u"RDAOshuffle"_s));
    EXPECT_EQ(top["playlistRadioId"], Value(u"RDAMVMvtop"_s));

    // A card without buttons is a card without their playlists.
    card.toMap().insert(u"buttons"_s, List());
    const Value plain = parseSearchResponse(answer, false)["sections"][0]["contents"][0];
    // The key is missing altogether, not set to null, and the rest of the card is parsed as
    // before.
    EXPECT_FALSE(plain.toMap().contains(u"playlistId"_s));
    EXPECT_EQ(plain["videoId"], Value(u"vtop"_s));
}

TEST(SearchResponse, EmptyAnswersAndEmptyResultLists) {
    // An answer with nothing in it gives a map without even the two usual keys. An answer whose
    // list of results is empty still has both.
    EXPECT_EQ(parseSearchResponse(Value(Map()), true), Map());
    EXPECT_EQ(Value(parseSearchResponse(answers()["emptyResults"], true)),
              json(R"({"continuation": null, "sections": []})"));
}

TEST(SearchResponse, TheServicesMessageInPlaceOfResults) {
    // The message key is added only when the answer holds one, so ordinary results do not carry
    // it.
    EXPECT_EQ(Value(parseSearchResponse(answers()["noResults"], false)),
              json(R"({"continuation": null, "sections": [], "message": "No results found"})"));
    // Shapes a message does not have give none, and fail nothing.
    EXPECT_EQ(Value(parseSearchResponse(answers()["oddMessages"], false)),
              json(R"({"continuation": null, "sections": []})"));
}

TEST(SearchResponse, MalformedAnswersFail) {
    // In turn: no tabbed results, no tabs, a map where the shelf's rows should be a list, an empty
    // continuation beside an empty first page, and a bare string in place of a shelf. Unlike the
    // empty answer above, each has the outer keys of a real one, so it fails and is not taken for
    // no results.
    const char* const cases[] = {
        R"({"contents": {}})",
        R"({"contents": {"tabbedSearchResultsRenderer": {"tabs": []}}})",
        R"({"continuationContents": {"musicShelfContinuation": {"contents": {}}}})",
        R"({"contents": {"tabbedSearchResultsRenderer": {"tabs": [{"tabRenderer": {"content":
            {"sectionListRenderer": {"contents": []}}}}]}}, "continuationContents": {}})",
        R"({"contents": {"tabbedSearchResultsRenderer": {"tabs": [{"tabRenderer": {"content":
            {"sectionListRenderer": {"contents": ["shelf"]}}}}]}}})",
    };
    for (const char* answer : cases) {
        EXPECT_THROW(parseSearchResponse(json(answer), true), ProgramError) << answer;
    }
}

TEST(SearchSuggestions, PastQueriesFirstThenTheServicesRows) {
    // The order is neither alphabetical nor grouped by match, so a merge that sorted the history
    // would be noticed. The last entry equals the typed text apart from case.
    const QStringList history{u"Daft Punk"_s, u"Queen"_s, u"DAFT PUNK live"_s, u"daft"_s};
    const auto queries = [](const List& suggestions) {
        QStringList out;
        for (const Value& s : suggestions) {
            // Marks past queries and falls back to the title for rows that have no query, so one
            // list of strings shows both origin and order.
            out << (s["isHistory"] == Value(true) ? u"past: "_s : u""_s) + s["query"].textOr(s["title"].textOr({}));
        }
        return out;
    };

    // No text: every past query, in the order given.
    const List all = mergeSearchSuggestions(history, u""_s, Value());
    EXPECT_EQ(queries(all), (QStringList{"past: Daft Punk", "past: Queen", "past: DAFT PUNK live", "past: daft"}));
    // A past query takes the same shape as a text suggestion from the service, plus the isHistory
    // mark.
    EXPECT_EQ(all[0],
              Value(SuggestionMap{{u"type"_s, u"TEXT"_s}, {u"query"_s, u"Daft Punk"_s}, {u"isHistory"_s, true}}));

    // Matching ignores case: dAfT keeps three of the four past queries in their order and drops
    // Queen. The service's rows therefore start at index 3.
    const List merged = mergeSearchSuggestions(history, u"dAfT"_s, handMade(u"suggestions.json"_s));
    EXPECT_EQ(queries(merged), (QStringList{"past: Daft Punk", "past: DAFT PUNK live", "past: daft",
                                            "daft punk get lucky", "Daft Punk"}));
    // The service's own rows have no isHistory key at all, not one set to false.
    EXPECT_EQ(merged[3], Value(SuggestionMap{{u"type"_s, u"TEXT"_s}, {u"query"_s, u"daft punk get lucky"_s}}));
    EXPECT_EQ(merged[4]["type"], Value(u"ARTIST"_s));
    EXPECT_EQ(merged[4]["subtitle"], Value(u"Artist"_s));

    // A failed request leaves only the past queries.
    EXPECT_EQ(queries(mergeSearchSuggestions(history, u"queen"_s, Value(Map()))), QStringList{"past: Queen"});
}

}  // namespace
}  // namespace tunora::devuduv
