/*
 * Checks how the section, chip and page-header parsers turn answer JSON into key and value maps,
 * without a client or a network. Larger inputs come from two hand-made files, reached through
 * sections() and headers(), while small or malformed ones are written inline with json(). Whole
 * values are compared where the exact shape matters, and key lists where the presence or order of
 * keys does. The parsed files are cached and shared for the whole run, so the tests only read
 * them. Input of the wrong shape has to end in ProgramError, not in a partly filled map.
 */
#include "devuduv/helpers/helpers.h"
#include "devuduv/mixins/browsing.h"
#include "devuduv/mixins/parsers.h"

#include "test_data.h"

#include <gtest/gtest.h>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::handMade;
using test::json;

const Value& sections() { return handMade(u"sections.json"_s); }
const Value& headers() { return handMade(u"page_headers.json"_s); }

TEST(HandleOuterContents, OneSectionPerEntryInOrder) {
    const Value& rowThumbnails = sections()["rowThumbnails"];
    const List out = handleOuterContents(sections()["outer"], rowThumbnails);
    // Fatal, because the lines below index out[0] to out[4].
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0]["title"], Value(u"Quick picks"_s));
    EXPECT_EQ(out[0]["viewType"], Value(u"ROW"_s));
    // An entry of an unknown kind still gives a section, with empty contents, so positions in the
    // output keep matching positions in the input.
    EXPECT_EQ(out[1], Value(SectionMap{{u"contents"_s, List()}}));  // a kind no parser knows
    EXPECT_EQ(out[2]["title"], Value(u"Songs"_s));
    // Song rows without artwork take the page's.
    EXPECT_TRUE(identical(out[2]["contents"][0]["thumbnails"], rowThumbnails));
    EXPECT_EQ(out[3]["viewType"], Value(u"SINGLE_COLUMN"_s));
    EXPECT_EQ(out[3]["contents"].toList().size(), 1);
    // A song shelf is preferred to a grid in the same entry.
    EXPECT_EQ(out[4]["title"], Value(u"Shelf first"_s));
    // The header is what is missing here: the layout test below parses carousels that have a
    // header and no contents at all.
    EXPECT_THROW(handleOuterContents(json(R"([{"musicCarouselShelfRenderer": {"contents": []}}])")), ProgramError);
    // An entry that is a list, not a map, throws; it does not count as an unknown kind with an
    // empty section.
    EXPECT_THROW(handleOuterContents(json(R"([[]])")), ProgramError);
}

TEST(Carousel, HeaderButtonsAndLayout) {
    const Value& carousels = sections()["carousels"];
    const SectionMap full = handleMusicCarouselShelfRenderer(carousels["full"]);
    // The keys come in the order they were added, so this also fixes where the optional strapline
    // and trailing stand: between title and viewType.
    EXPECT_EQ(full.keys(), (QStringList{"title", "strapline", "trailing", "viewType", "thumbnails", "contents"}));
    EXPECT_EQ(full["strapline"], Value(u"Start radio from a song"_s));
    // The button is reduced to text, playable and endpoint. playable is true here, where the
    // endpoint names a playlist, and false for the browse button below.
    EXPECT_EQ(full["trailing"], json(R"({"text": "Play all", "playable": true, "endpoint": {"playlistId": "PLx"}})"));
    EXPECT_EQ(full["viewType"], Value(u"COLUMN"_s));
    EXPECT_EQ(full["thumbnails"][0]["url"], Value(u"https://t/h.jpg"_s));
    EXPECT_EQ(full["contents"].toList().size(), 1);

    EXPECT_EQ(handleMusicCarouselShelfRenderer(carousels["browseButton"])["trailing"],
              json(R"({"text": "More", "playable": false, "endpoint": {"browseId": "FEmore"}})"));

    const SectionMap bare = handleMusicCarouselShelfRenderer(carousels["bare"]);
    // A missing strapline or button leaves no key behind, whereas thumbnails is written even when
    // there is nothing to put in it, as null. Readers can rely on the second key being there, but
    // not on the first two.
    EXPECT_EQ(bare.keys(), (QStringList{"title", "viewType", "thumbnails", "contents"}));
    EXPECT_TRUE(bare["thumbnails"].isNull());
    EXPECT_EQ(bare["contents"], Value(List()));
}

TEST(Carousel, ItemsPerColumnChooseTheLayout) {
    // Builds the smallest carousel that parses. A null pointer leaves numItemsPerColumn out, which
    // is a different input from the JSON text "null".
    const auto carousel = [](const char* perColumn) {
        Map renderer{{u"header"_s, json(R"({"musicCarouselShelfBasicHeaderRenderer": {}})")}};
        if (perColumn) {
            renderer.insert(u"numItemsPerColumn"_s, json(perColumn));
        }
        return Value(renderer);
    };
    // The counts are JSON strings, hence the inner quotes. The layout changes between "3" and "4",
    // and "12" shows that the comparison is numeric: as text it would sort before "4" and give
    // ROW. A null count is treated like an absent one.
    const std::pair<const char*, const char*> layouts[] = {
        {nullptr, "ROW"}, {"\"3\"", "ROW"}, {"\"4\"", "COLUMN"}, {"\"12\"", "COLUMN"}, {"null", "ROW"}};
    for (const auto& [perColumn, viewType] : layouts) {
        EXPECT_EQ(handleMusicCarouselShelfRenderer(carousel(perColumn))["viewType"], Value(viewType))
            << (perColumn ? perColumn : "absent");
    }
    // A count that is present and not null must be a string holding a whole number. A word, an
    // empty string, a bare JSON number and a fraction all throw; none falls back to ROW.
    for (const char* malformed : {"\"four\"", "\"\"", "4", "\"4.5\""}) {
        EXPECT_THROW(handleMusicCarouselShelfRenderer(carousel(malformed)), ProgramError) << malformed;
    }
}

TEST(Shelves, KeysOfEachShelfKind) {
    const Value& shelves = sections()["shelves"];
    struct Case {
        const char* name;
        SectionMap section;
        QStringList keys;
    };
    // The parsers run while this table is built, so one that throws ends the test before the loop
    // can print a case name. The checks after the loop refer to cases by position: a case inserted
    // anywhere but at the end shifts them.
    const Case cases[] = {
        {"song shelf with a search link",
         handleMusicShelfRenderer(shelves["songShelf"]),
         {"title", "contents", "trailing"}},
        {"untitled song shelf", handleMusicShelfRenderer(shelves["untitledShelf"]), {"title", "contents"}},
        {"grid", handleGridRenderer(shelves["grid"]), {"title", "contents", "viewType"}},
        {"playlist track list",
         handleMusicPlaylistShelfRenderer(shelves["playlistShelf"]),
         {"contents", "playlistId", "viewType", "continuation"}},
        {"track list without a playlist or token",
         handleMusicPlaylistShelfRenderer(shelves["anonymousPlaylistShelf"]),
         {"contents", "continuation"}},
        {"shelf continuation",
         handleContinuationContents(shelves["shelfContinuation"]),
         {"title", "contents", "viewType"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.section.keys(), c.keys) << c.name;
    }
    // Unlike the trailing button of a carousel, this one has no playable key.
    EXPECT_EQ(cases[0].section["trailing"], json(R"({"text": "Show all", "endpoint": {"query": "q", "params": "P"}})"));
    // The endpoint is the search endpoint found inside bottomEndpoint, without that wrapper.
    EXPECT_TRUE(identical(cases[0].section["trailing"]["endpoint"],
                          nav(shelves, {u"songShelf"_s, u"bottomEndpoint"_s, u"searchEndpoint"_s})));
    // A shelf without a title keeps the key and holds null in it, as do the grid and the shelf
    // continuation below.
    EXPECT_TRUE(cases[1].section["title"].isNull());
    EXPECT_TRUE(cases[2].section["title"].isNull());
    // The token is stored as a query suffix that names it twice: TOK becomes
    // "&ctoken=TOK&continuation=TOK".
    EXPECT_EQ(cases[3].section["continuation"], Value(u"&ctoken=TOK&continuation=TOK"_s));
    EXPECT_EQ(cases[3].section["viewType"], Value(u"COLUMN"_s));
    // Without a token the continuation key stays, as null, while a missing playlist drops both
    // playlistId and viewType from the section.
    EXPECT_TRUE(cases[4].section["continuation"].isNull());
    EXPECT_TRUE(cases[5].section["title"].isNull());
    EXPECT_EQ(cases[5].section["viewType"], Value(u"COLUMN"_s));
    for (const Case& c : {cases[0], cases[1], cases[3], cases[5]}) {
        EXPECT_EQ(c.section["contents"][0]["title"], Value(u"Row"_s)) << c.name;
    }
}

TEST(Chips, TitleSelectionAndEndpoint) {
    // A chip with neither title nor endpoint still gives all three keys, with nulls and selected
    // false.
    EXPECT_EQ(Value(handleChips(sections()["chips"])), json(R"([
        {"title": "Relax", "selected": true, "endpoint": {"browseId": "FEmusic_moods", "params": "p"}},
        {"title": "Focus", "selected": false, "endpoint": {"browseId": "FEf"}},
        {"title": null, "selected": false, "endpoint": null}])"));
    // An entry of another kind fails the whole list, in contrast to handleOuterContents, which
    // gives such an entry an empty section.
    EXPECT_THROW(handleChips(json(R"([{"chipCloudChipRenderer": {}}, {"otherChip": {}}])")), ProgramError);
}

TEST(PageHeader, ArtistHeaderKeepsThePlayAndRadioButtonsOverTheMenu) {
    // Whole values are compared, so an extra key fails as well. artists is there even when nothing
    // names one, as an empty list.
    EXPECT_EQ(Value(handlePageHeader(headers()["artist"])), json(R"({
        "title": "Artist A", "subtitle": "1.2M subscribers", "type": "ARTIST",
        "thumbnails": [{"url": "https://t/a.jpg", "width": 60, "height": 60}],
        "description": "An artist.", "playlistId": "OLAKplay", "playlistRadioId": "RDEMradio",
        "params": "wAEB", "channelId": "UCa", "artists": []})"));
}

// An artist's endpoint is expected whole, with the nested page type that tells artist runs from
// album runs, and not just as a browse id.
TEST(PageHeader, AlbumHeaderTakesItsMenuFromTheFirstButtonHoldingOne) {
    // The shuffle item names no playlist, so the key stays unset for the
    // queue item; the second menu is never read. The subtitle names no
    // artist: the strapline does.
    EXPECT_EQ(Value(handlePageHeader(headers()["album"])), json(R"({
        "title": "Album X", "subtitle": "Album • 2020", "secondSubtitle": "10 songs • 40 minutes",
        "thumbnails": [{"url": "https://t/sq.jpg", "width": 60, "height": 60}],
        "description": "Liner notes", "playlistId": "OLAKq", "artists": [{"name": "Artist A", "endpoint":
        {"browseId": "UCa", "browseEndpointContextSupportedConfigs": {"browseEndpointContextMusicConfig":
        {"pageType": "MUSIC_PAGE_TYPE_ARTIST"}}}}]})"));
}

TEST(PageHeader, PlaylistHeaderReadsTheStraplineAndTheEditHeader) {
    const HeaderMap header = handlePageHeader(headers()["playlist"], headers()["playlistEditHeader"]);
    // videoId, album and privacy are absent from the other headers tested here: such keys are
    // added only when the header supplies them.
    EXPECT_EQ(header.keys(),
              (QStringList{"title", "subtitle", "thumbnails", "videoId", "artists", "album", "privacy"}));
    EXPECT_EQ(header["subtitle"], Value(u"by Artist A • Album X"_s));
    EXPECT_EQ(header["videoId"], Value(u"first"_s));
    EXPECT_EQ(header["artists"][0]["name"], Value(u"Artist A"_s));
    EXPECT_EQ(header["album"]["name"], Value(u"Album X"_s));
    EXPECT_EQ(header["privacy"], Value(u"PRIVATE"_s));
    EXPECT_EQ(header["thumbnails"][0]["url"], Value(u"https://t/fg.jpg"_s));
}

TEST(PageHeader, AnAlbumsArtistsStandInItsStraplineWhenItsSubtitleNamesNone) {
    // The two endpoints differ in page type as well as id; the page type decides whether a run
    // counts as an artist or an album.
    const Value artist = json(R"({"browseId": "UCa", "browseEndpointContextSupportedConfigs":
        {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_ARTIST"}}})");
    const Value album = json(R"({"browseId": "MPREb", "browseEndpointContextSupportedConfigs":
        {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_ALBUM"}}})");
    const auto runOf = [](const QString& text, const Value& endpoint) {
        return Value(Map{{u"text"_s, text}, {u"navigationEndpoint"_s, Map{{u"browseEndpoint"_s, endpoint}}}});
    };
    // These runs have no endpoint, so they name no artist. Their texts are joined as they stand,
    // separators included: "Album", " • " and "2024" give "Album • 2024".
    Map header = json(R"({"subtitle": {"runs": [{"text": "Album"}, {"text": " • "}, {"text": "2024"}]}})").toMap();
    header.insert(u"straplineTextOne"_s,
                  Map{{u"runs"_s, List{runOf(u"Artist A"_s, artist), runOf(u"Elsewhere"_s, album)}}});
    const HeaderMap fromStrapline = handlePageHeader(header);
    EXPECT_EQ(fromStrapline["subtitle"], Value(u"Album • 2024"_s));
    EXPECT_EQ(fromStrapline["artists"], Value(List{Map{{u"name"_s, u"Artist A"_s}, {u"endpoint"_s, artist}}}));
    // The strapline gives the artists only.
    EXPECT_FALSE(fromStrapline.contains(u"album"_s));

    // A subtitle that names an artist keeps its own.
    header.insert(u"subtitle"_s, Map{{u"runs"_s, List{runOf(u"Artist B"_s, artist)}}});
    EXPECT_EQ(handlePageHeader(header)["artists"][0]["name"], Value(u"Artist B"_s));
    // The strapline still names Artist A, so a size of one shows that it is passed over, not
    // appended, once the subtitle gives an artist.
    EXPECT_EQ(handlePageHeader(header)["artists"].toList().size(), 1);
}

TEST(PageHeader, MenuItemsFillOnlyUnsetKeys) {
    struct Case {
        const char* name;
        const char* header;
        const char* expected;
    };
    // Each header holds at most one source, so the expected object shows just what that source
    // adds. The radio item turns "RDAMPLRDx" into "RDx", while the library toggle keeps
    // "RDAMPLOLAK" whole. The share item does carry a queue target; its icon is what rules it out.
    const Case cases[] = {
        {"library toggle", R"({"menu": {"menuRenderer": {"items": [{"toggleMenuServiceItemRenderer":
            {"defaultIcon": {"iconType": "LIBRARY_ADD"}, "toggledServiceEndpoint":
            {"likeEndpoint": {"target": {"playlistId": "RDAMPLOLAK"}}}}}]}}})",
         R"({"playlistId": "RDAMPLOLAK", "artists": []})"},
        {"radio item drops RDAMPL", R"({"menu": {"menuRenderer": {"items": [{"menuNavigationItemRenderer":
            {"icon": {"iconType": "MIX"}, "navigationEndpoint": {"watchPlaylistEndpoint": {"playlistId": "RDAMPLRDx"}}}}]}}})",
         R"({"playlistRadioId": "RDx", "artists": []})"},
        {"other icons add nothing", R"({"menu": {"menuRenderer": {"items": [{"menuServiceItemRenderer":
            {"icon": {"iconType": "SHARE"}, "serviceEndpoint": {"queueAddEndpoint": {"queueTarget": {"playlistId": "no"}}}}}]}}})",
         R"({"artists": []})"},
        {"buttons without a menu", R"({"buttons": [{"buttonRenderer": {}}, {"toggleButtonRenderer": {}}]})",
         R"({"artists": []})"},
        {"no buttons at all", R"({"title": {"runs": [{"text": "T"}]}, "buttons": []})",
         R"({"title": "T", "artists": []})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value(handlePageHeader(json(c.header))), json(c.expected)) << c.name;
    }
}

TEST(PageHeader, MalformedHeadersFail) {
    // In order: a page type that is a number, then a run, a menu item and a button that are plain
    // text, and last a title with an empty run list. A header with no title at all is accepted, as
    // the menu cases above show.
    const char* const cases[] = {
        R"({"subtitle": {"runs": [{"navigationEndpoint": {"browseEndpoint": {"browseEndpointContextSupportedConfigs":
            {"browseEndpointContextMusicConfig": {"pageType": 5}}}}}]}})",
        R"({"subtitle": {"runs": ["text"]}})",
        R"({"menu": {"menuRenderer": {"items": ["share"]}}})",
        R"({"buttons": ["play"]})",
        R"({"title": {"runs": []}})",
    };
    for (const char* header : cases) {
        EXPECT_THROW(handlePageHeader(json(header)), ProgramError) << header;
    }
}

}  // namespace
}  // namespace tunora::devuduv
