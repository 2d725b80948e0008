// Browse pages against a fake service: first pages, their merged next pages,
// headers and chips, a playlist shelf's more items and the playlist import.

#include "client_test_kit.h"
#include "devuduv/helpers/helpers.h"
#include "support/event_loop.h"
#include "test_data.h"

#include <gtest/gtest.h>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::musicShelf;
using test::sectionTitles;
using test::videoIds;
using tunora::test::run;

class BrowseTest : public test::ClientTest {};

// Follows one browse call over two pages. C1 leads from the first page to the second and is
// followed within the call; C2, named by the second page, is handed back to the caller.
TEST_F(BrowseTest, BrowseGathersTheHomeFeedAndItsSecondPage) {
    const auto client = makeClient();
    // An answer registered without a token serves the first page; one with a third argument serves
    // the request that carries that token.
    service.answer(u"browse"_s,
                   test::singleColumnPage({musicShelf(u"A"_s, {u"a1"_s, u"a2"_s}), musicShelf(u"Empty"_s, {}),
                                           json(R"({"itemSectionRenderer": {}})")},
                                          u"C1"_s));
    service.answer(
        u"browse"_s,
        test::sectionListContinuation({musicShelf(u"B"_s, {u"b1"_s}), musicShelf(u"Empty too"_s, {})}, u"C2"_s),
        u"C1"_s);
    // Registered but not to be fetched: were browse to follow C2 as well, "Third" would show up in
    // the titles and the request count would be three.
    service.answer(u"browse"_s, test::sectionListContinuation({musicShelf(u"Third"_s, {u"c1"_s})}), u"C2"_s);

    const BrowseResult result = run(client->browse());
    // The exact key list also shows that a page with neither header nor chips gives no such keys,
    // not even null ones.
    EXPECT_EQ(result.keys(), (QStringList{"continuation", "sections"}));
    // Empty shelves go from the first page only.
    EXPECT_EQ(sectionTitles(result["sections"]), (QStringList{"A", "B", "Empty too"}));
    EXPECT_EQ(videoIds(result["sections"][0]["contents"]), (QStringList{"a1", "a2"}));
    // A continuation is kept as a ready piece of query string, which is added as it stands to the
    // next request's URL, as the second post below shows for C1.
    EXPECT_EQ(result["continuation"], Value(u"&ctoken=C2&continuation=C2"_s));

    const auto posts = service.requestsTo(u"/youtubei/v1/browse"_s);
    // An assertion that ends the test, because the lines after it index both posts.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].query, "alt=json&key=test-key");
    EXPECT_EQ(posts[1].query, "alt=json&key=test-key&ctoken=C1&continuation=C1");
    // The token travels in the query alone, so both posts have the same body. With no endpoint
    // given, browse asks for FEmusic_home.
    for (const Value& body : service.posted(u"browse"_s)) {
        EXPECT_EQ(body, test::bodyWithContext(R"({"browseId": "FEmusic_home"})"));
    }
}

// Here the shelf, not the section list, names the next page, and that page brings bare rows
// without a title. They extend the last section if there is one; otherwise they form a section
// themselves.
TEST_F(BrowseTest, AShelfContinuationJoinsTheLastSectionOrBecomesOne) {
    struct Case {
        const char* name;
        QStringList firstPage;  // the rows of the one shelf, whose token names the next page
        // "-" is what the helper shows for a section without a title. With an empty first page the
        // shelf "Shelf" is dropped and its title with it, so the section made from s3 has none.
        QStringList titles;
        QStringList lastIds;
    };
    const Case cases[] = {
        {"the shelf kept", {u"s1"_s, u"s2"_s}, {u"Shelf"_s}, {u"s1"_s, u"s2"_s, u"s3"_s}},
        {"the shelf dropped as empty", {}, {u"-"_s}, {u"s3"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case registers its own first page for the same request, and the newer answer takes
        // the place of the earlier one.
        service.answer(u"browse"_s, test::singleColumnPage({musicShelf(u"Shelf"_s, c.firstPage, u"S1"_s)}));
        service.answer(u"browse"_s, test::shelfContinuation({u"s3"_s}), u"S1"_s);
        const auto client = makeClient();

        const BrowseResult result = run(client->browse(json(R"({"browseId": "FEmusic_chip"})")));
        EXPECT_EQ(sectionTitles(result["sections"]), c.titles);
        // Picks the last section by the expected number of titles: index 0 in both cases, holding
        // s1, s2 and s3 in the first and s3 alone in the second.
        EXPECT_EQ(videoIds(result["sections"][c.titles.size() - 1]["contents"]), c.lastIds);
        EXPECT_TRUE(result["continuation"].isNull());
        // The mark only tells how to join a page to what came before. Once browse has merged the
        // pages it must be gone, or a caller could join the rows a second time.
        EXPECT_FALSE(result.contains(u"addToLast"_s));
    }

    // Asked for by itself, the next page says that it continues a shelf.
    const auto client = makeClient();
    // Relies on the S1 answer that the loop left registered.
    const BrowseResult next = run(client->browseContinuation(u"&ctoken=S1&continuation=S1"_s));
    EXPECT_EQ(next["addToLast"], Value(true));
    EXPECT_EQ(videoIds(next["sections"][0]["contents"]), QStringList{u"s3"_s});
}

TEST_F(BrowseTest, AnswersWithoutContents) {
    // The first two requests have to run before any answer is registered, as they depend on the
    // service having none.
    const auto client = makeClient();
    // Nothing answered: the request fails with 404, which reads as an empty answer.
    EXPECT_EQ(Value(run(client->browse())), json(R"({"sections": []})"));
    // Without an answer the two calls differ: browse still gives an empty section list, while
    // browseContinuation gives a map with no keys at all.
    EXPECT_EQ(run(client->browseContinuation(u"&ctoken=X&continuation=X"_s)), Map());

    // A second page with nothing to continue ends the page's continuation.
    service.answer(u"browse"_s, test::singleColumnPage({musicShelf(u"A"_s, {u"a1"_s})}, u"C1"_s));
    service.answer(u"browse"_s, json(R"({"responseContext": {}})"), u"C1"_s);
    const BrowseResult result = run(client->browse());
    EXPECT_EQ(sectionTitles(result["sections"]), QStringList{u"A"_s});
    // Presence is checked apart from the value: the key stays and holds null once there was a page
    // to read, whereas the unanswered browse above has no such key.
    EXPECT_TRUE(result.contains(u"continuation"_s));
    EXPECT_TRUE(result["continuation"].isNull());

    // A page whose section list is empty holds nothing to show, and no next page.
    service.answer(u"browse"_s, test::singleColumnPage({}));
    EXPECT_EQ(Value(run(client->browse())), json(R"({"continuation": null, "sections": []})"));
}

TEST_F(BrowseTest, TheRecordedAlbumPageGivesItsHeaderAndTracks) {
    TUNORA_NEED_SHARED_FIXTURES();
    const auto client = makeClient();
    service.answer(u"browse"_s, test::recorded(u"get_album_not_signed_in_20250611.json"_s));
    const Value endpoint = json(R"({"browseId": "MPREb_album", "params": "P"})");

    const BrowseResult result = run(client->browse(endpoint));
    // The endpoint's params must reach the request body next to its browseId, unchanged.
    EXPECT_EQ(service.posted(u"browse"_s), std::vector<Value>{test::bodyWithContext(R"({"browseId": "MPREb_album",
                                                                              "params": "P"})")});
    const Value& header = result["header"];
    EXPECT_EQ(header["title"], Value(u"Beatles '64 (Music from the Disney+ Documentary)"_s));
    EXPECT_TRUE(header["thumbnails"].isList());
    EXPECT_TRUE(header["artists"].isList());
    EXPECT_TRUE(result["continuation"].isNull());
    EXPECT_FALSE(result.contains(u"chips"_s));

    ASSERT_EQ(result["sections"].toList().size(), 1);
    const Value& tracks = result["sections"][0]["contents"];
    const QStringList ids = videoIds(tracks);
    EXPECT_EQ(ids.size(), 20);
    // "-" marks a row without a video ID. The count of 20 alone would not reveal such rows, since
    // they are counted too.
    EXPECT_FALSE(ids.contains(u"-"_s));
    // The rows have no artwork of their own: they show the album's.
    EXPECT_TRUE(identical(tracks[0]["thumbnails"], header["thumbnails"]));
}

TEST_F(BrowseTest, ChipsAndHeadersOfAPage) {
    const auto client = makeClient();
    Value page = test::singleColumnPage({musicShelf(u"A"_s, {u"a1"_s})});
    // Reaches into the page built above, because the chips belong in the header of the section
    // list, a level below the page's own header.
    const Value& sectionList = nav(page, {u"contents"_s, u"singleColumnBrowseResultsRenderer"_s, u"tabs"_s, 0,
                                          u"tabRenderer"_s, u"content"_s, u"sectionListRenderer"_s});
    // The insert changes page itself, although it goes through a const reference: a Value shares
    // its map with the others that refer to it.
    sectionList.toMap().insert(u"header"_s, json(R"({"chipCloudRenderer": {"chips": [
        {"chipCloudChipRenderer": {"text": {"runs": [{"text": "Relax"}]}, "isSelected": true,
         "navigationEndpoint": {"browseEndpoint": {"browseId": "FEmusic_home", "params": "R"}}}},
        {"chipCloudChipRenderer": {"text": {"runs": [{"text": "Focus"}]}}}]}})"));
    service.answer(u"browse"_s, page);

    const BrowseResult chipped = run(client->browse());
    // The chip cloud sits in a header too, but it must come out as chips and not be taken for the
    // page's header.
    EXPECT_FALSE(chipped.contains(u"header"_s));
    // The second chip has neither isSelected nor an endpoint in the answer; it still gets both
    // keys, as false and null.
    EXPECT_EQ(chipped["chips"], json(R"([
        {"title": "Relax", "selected": true, "endpoint": {"browseId": "FEmusic_home", "params": "R"}},
        {"title": "Focus", "selected": false, "endpoint": null}])"));

    // A playlist of the user's own: the header inside the edit header, its privacy beside.
    Value edited = page.deepCopy();
    // Inserted into a deep copy. A plain copy would share its map with page, and the header would
    // then turn up in the next case as well.
    edited.toMap().insert(u"header"_s, json(R"({"musicEditablePlaylistDetailHeaderRenderer": {
        "header": {"musicResponsiveHeaderRenderer": {"title": {"runs": [{"text": "Mine"}]}}},
        "editHeader": {"musicPlaylistEditHeaderRenderer": {"privacy": "PRIVATE"}}}})"));
    service.answer(u"browse"_s, edited);
    const BrowseResult mine = run(client->browse());
    EXPECT_EQ(mine["header"]["title"], Value(u"Mine"_s));
    // The privacy comes from the edit header, yet ends up in the same flat map as the title from
    // the inner header.
    EXPECT_EQ(mine["header"]["privacy"], Value(u"PRIVATE"_s));

    // Starts again from page rather than from the edited copy, so the unknown renderer is the only
    // header present.
    Value unknown = page.deepCopy();
    unknown.toMap().insert(u"header"_s, json(R"({"musicSomeNewHeaderRenderer": {}})"));
    service.answer(u"browse"_s, unknown);
    // An unknown kind of header stops the call with an error instead of giving a page that
    // silently lacks its header.
    EXPECT_THROW(run(client->browse()), ProgramError);
}

TEST_F(BrowseTest, MoreItemsOfAPlaylistShelf) {
    const auto client = makeClient();
    const Value more = json(R"({"continuationContents": {"musicPlaylistShelfContinuation": {
        "continuations": [{"nextContinuationData": {"continuation": "P2"}}]}}})");
    more["continuationContents"]["musicPlaylistShelfContinuation"].toMap().insert(u"contents"_s,
                                                                                  List{test::listRow(u"p3"_s)});
    service.answer(u"browse"_s, more, u"P1"_s);
    // An answer that holds no shelf continuation reads as the end of the list: no items and a null
    // continuation, not an error.
    service.answer(u"browse"_s, json(R"({"onResponseReceivedActions": []})"), u"P2"_s);

    const MoreItemsResult first = run(client->getMoreItems(u"&ctoken=P1&continuation=P1"_s));
    EXPECT_EQ(videoIds(first["items"]), QStringList{u"p3"_s});
    EXPECT_EQ(first["continuation"], Value(u"&ctoken=P2&continuation=P2"_s));
    EXPECT_EQ(Value(run(client->getMoreItems(u"&ctoken=P2&continuation=P2"_s))),
              json(R"({"items": [], "continuation": null})"));
    // Asking for more items posts the home page's body, whatever playlist the shelf is from; the
    // token in the query is what selects the rows.
    EXPECT_EQ(service.posted(u"browse"_s)[0], test::bodyWithContext(R"({"browseId": "FEmusic_home"})"));
}

// Today's service names a next page by an item that ends a list of entries,
// and answers that page as entries appended, ending with the item that names
// the page after.
TEST_F(BrowseTest, APlaylistGoesOnPastItsFirstPageInTheNewerForm) {
    const auto client = makeClient();
    const Value page = json(R"({"contents": {"twoColumnBrowseResultsRenderer": {
        "tabs": [{"tabRenderer": {"content": {"sectionListRenderer": {"contents": [
            {"musicResponsiveHeaderRenderer": {"title": {"runs": [{"text": "Long list"}]}}}]}}}}],
        "secondaryContents": {"sectionListRenderer": {"contents": [
            {"musicPlaylistShelfRenderer": {"playlistId": "PLlong", "contents": []}}]}}}}})");
    // The list taken out here still shares its storage with page, so the rows appended to it below
    // appear in the page that is served.
    List rows = nav(page, {u"contents"_s, u"twoColumnBrowseResultsRenderer"_s, u"secondaryContents"_s,
                           u"sectionListRenderer"_s, u"contents"_s, 0, u"musicPlaylistShelfRenderer"_s, u"contents"_s})
                    .toList();
    // The continuation item has to come last, as it marks the end of the rows loaded so far.
    for (const Value& row : {test::listRow(u"p1"_s), test::listRow(u"p2"_s), test::continuationItem(u"P1"_s)}) {
        rows.append(row);
    }
    service.answer(u"browse"_s, page);
    service.answer(u"browse"_s, test::appendedContinuation({test::listRow(u"p3"_s), test::listRow(u"p4"_s)}, u"P2"_s),
                   u"P1"_s);
    service.answer(u"browse"_s, test::appendedContinuation({test::listRow(u"p5"_s)}), u"P2"_s);

    const BrowseResult result = run(client->browse(json(R"({"browseId": "VLPLlong"})")));
    EXPECT_EQ(result["header"]["title"], Value(u"Long list"_s));
    ASSERT_EQ(result["sections"].toList().size(), 1);
    const Value& shelf = result["sections"][0];
    // The closing item is not a row: it is left out of the contents and becomes the shelf's own
    // continuation.
    EXPECT_EQ(videoIds(shelf["contents"]), (QStringList{"p1", "p2"}));
    EXPECT_EQ(shelf["continuation"], Value(u"&ctoken=P1&continuation=P1"_s));
    // The token belongs to the shelf, so the page has none and browse does not fetch P1 by itself.
    // The caller does that with getMoreItems.
    EXPECT_TRUE(result["continuation"].isNull());

    // Each continuation is passed back exactly as received: P1 gives p3 and p4 and names P2, which
    // gives p5 and, having no closing item, ends the chain with null.
    const MoreItemsResult more = run(client->getMoreItems(shelf["continuation"].toText()));
    EXPECT_EQ(videoIds(more["items"]), (QStringList{"p3", "p4"}));
    EXPECT_EQ(more["continuation"], Value(u"&ctoken=P2&continuation=P2"_s));
    const MoreItemsResult last = run(client->getMoreItems(more["continuation"].toText()));
    EXPECT_EQ(videoIds(last["items"]), QStringList{u"p5"_s});
    EXPECT_TRUE(last["continuation"].isNull());
}

TEST_F(BrowseTest, NextPagesOfSectionsAndOfShelvesInTheNewerForm) {
    const auto client = makeClient();
    // A feed whose section list ends with the item naming its next page, which
    // appends shelves: browse merges it.
    service.answer(u"browse"_s,
                   test::singleColumnPage({musicShelf(u"A"_s, {u"a1"_s}), test::continuationItem(u"C1"_s)}));
    service.answer(u"browse"_s,
                   test::appendedContinuation({musicShelf(u"B"_s, {u"b1"_s}), musicShelf(u"Empty"_s, {})}, u"C2"_s),
                   u"C1"_s);
    const BrowseResult feed = run(client->browse());
    // "Empty" stays because it came with the second page, the same rule as for the older form of
    // answer.
    EXPECT_EQ(sectionTitles(feed["sections"]), (QStringList{"A", "B", "Empty"}));
    EXPECT_EQ(feed["continuation"], Value(u"&ctoken=C2&continuation=C2"_s));

    // A page of rows continues the caller's last shelf.
    service.answer(u"browse"_s, test::appendedContinuation({test::listRow(u"s3"_s)}), u"S1"_s);
    const BrowseResult rows = run(client->browseContinuation(u"&ctoken=S1&continuation=S1"_s));
    // What was appended decides how it is read: shelves become sections of their own, while bare
    // rows are wrapped in a single section marked to be joined to the last one.
    EXPECT_EQ(rows["addToLast"], Value(true));
    EXPECT_EQ(videoIds(rows["sections"][0]["contents"]), QStringList{u"s3"_s});
    EXPECT_TRUE(rows.contains(u"continuation"_s));
    EXPECT_TRUE(rows["continuation"].isNull());
}

TEST_F(BrowseTest, ImportPlaylistReadsTheHeaderAndAddsItsEndpoint) {
    const auto client = makeClient();
    service.answer(u"browse"_s, json(R"({"contents": {"twoColumnBrowseResultsRenderer": {"tabs": [{"tabRenderer":
        {"content": {"sectionListRenderer": {"contents": [{"musicResponsiveHeaderRenderer": {
            "title": {"runs": [{"text": "Road trip"}]},
            "subtitle": {"runs": [{"text": "Playlist"}]}}}]}}}}]}}})"));

    // Takes a bare browse ID, not an endpoint map. The map made from it is both posted and stored
    // in the header, so the playlist can be opened again from the header alone.
    const HeaderMap header = run(client->importPlaylist(u"VLPLroad"_s));
    EXPECT_EQ(header["title"], Value(u"Road trip"_s));
    EXPECT_EQ(header["endpoint"], json(R"({"browseId": "VLPLroad"})"));
    EXPECT_EQ(service.posted(u"browse"_s)[0], test::bodyWithContext(R"({"browseId": "VLPLroad"})"));

    // A failed request leaves no header to read.
    service.on("POST", u"/youtubei/v1/browse"_s, tunora::test::FakeRoute{.status = 500});
    // Unlike browse, which turns a failed request into an empty section list, the import has
    // nothing to give back without a header and throws.
    EXPECT_THROW(run(client->importPlaylist(u"VLPLroad"_s)), ProgramError);
}

}  // namespace
}  // namespace tunora::devuduv
