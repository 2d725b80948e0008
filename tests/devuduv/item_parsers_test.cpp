/*
 * Checks how renderers from service answers become flat item maps. handleContents() picks a parser
 * for each entry by its renderer key, and the parsers combine the renderer's own fields with those
 * found by checkRuns() and those of its menu. Expectations cover the order of the keys as well as
 * the values, and identical() marks the places where an item must share a value with its source.
 * Unknown renderers are skipped, whereas known ones of a wrong shape must throw.
 */
#include "devuduv/helpers/helpers.h"
#include "devuduv/mixins/parsers.h"

#include "test_data.h"

#include <gtest/gtest.h>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::handMade;
using test::json;

// The sample answers are looked up by name in this one document, so a change to an entry there
// affects each test that uses it.
const Value& items() { return handMade(u"items.json"_s); }

QStringList titlesOf(const List& list) {
    QStringList titles;
    for (const Value& item : list) {
        titles << item["title"].textOr(u"<none>"_s);
    }
    return titles;
}

TEST(ItemCategory, MapsExactlyTheNineServiceValues) {
    // The match is exact and case-sensitive: the lower-case "music_video_type_atv" gives null
    // although its upper-case form is a song. Several service values may share one category, as
    // both artist page types do.
    const std::pair<const char*, Value> rows[] = {
        {"MUSIC_PAGE_TYPE_ARTIST", u"ARTIST"_s},
        {"MUSIC_PAGE_TYPE_LIBRARY_ARTIST", u"ARTIST"_s},
        {"MUSIC_VIDEO_TYPE_OMV", u"VIDEO"_s},
        {"MUSIC_VIDEO_TYPE_UGC", u"VIDEO"_s},
        {"MUSIC_PAGE_TYPE_ALBUM", u"ALBUM"_s},
        {"MUSIC_VIDEO_TYPE_ATV", u"SONG"_s},
        {"MUSIC_PAGE_TYPE_PLAYLIST", u"PLAYLIST"_s},
        {"MUSIC_PAGE_TYPE_NON_MUSIC_AUDIO_TRACK_PAGE", u"EPISODE"_s},
        {"MUSIC_PAGE_TYPE_USER_CHANNEL", u"PROFILE"_s},
        {"MUSIC_PAGE_TYPE_PODCAST_SHOW_DETAIL_PAGE", Value()},
        {"music_video_type_atv", Value()},
        {"", Value()},
    };
    for (const auto& [service, type] : rows) {
        EXPECT_EQ(itemCategory(Value(service)), type) << service;
    }
    EXPECT_TRUE(itemCategory(Value()).isNull());
    // A value that is not text gives null here and does not throw; compare the page type 7 in
    // MalformedEntriesFail, which makes checkRuns() throw.
    EXPECT_TRUE(itemCategory(Value(5)).isNull());
}

TEST(CheckRuns, DerivesTheRunKeysByTheirRules) {
    // The cases live in the data file, each with a name, the entries to parse and the whole
    // expected map, so a new rule can be covered without touching this loop.
    for (const Value& c : handMade(u"check_runs.json"_s).toList()) {
        EXPECT_EQ(Value(checkRuns(c["entries"])), c["expect"]) << c["name"].toText().toStdString();
    }
}

TEST(CheckRuns, MalformedEntriesFail) {
    // Each input has a wrong type at a different depth: the entry itself, a page type, an icon
    // type, an endpoint and finally the list of runs. None of them may be passed over as if the
    // value were absent.
    const char* const cases[] = {
        R"(["a run that is text"])",
        R"([null])",
        R"([{"navigationEndpoint": {"browseEndpoint": {"browseEndpointContextSupportedConfigs":
            {"browseEndpointContextMusicConfig": {"pageType": 7}}}}}])",
        R"([{"menuNavigationItemRenderer": {"icon": {"iconType": ["MIX"]}}}])",
        R"([{"navigationEndpoint": "not a map"}])",
        R"({"runs": "not a list"})",
    };
    for (const char* entries : cases) {
        EXPECT_THROW(checkRuns(json(entries)), ProgramError) << entries;
    }
}

// What an item parser should return. A null Value stands for a key the item lacks, as reading an
// absent key gives null too; the list of keys is what tells the two apart.
struct Expected {
    QStringList keys;
    QString title;
    QString subtitle;
    Value videoId;
    Value type;
    Value explicitBadge;
};

void expectItem(const ItemMap& item, const Expected& e) {
    // Keys are compared as an ordered list, so this fails for an extra key, an absent one or one
    // in another place. The value checks below could not notice an unexpected key.
    EXPECT_EQ(item.keys(), e.keys);
    EXPECT_EQ(item["title"], Value(e.title));
    EXPECT_EQ(item["subtitle"], Value(e.subtitle));
    EXPECT_EQ(item["videoId"], e.videoId);
    EXPECT_EQ(item["type"], e.type);
    EXPECT_EQ(item["explicit"], e.explicitBadge);
}

TEST(ItemParsers, ListRowTakesTheMenuOverTheRunsAndDropsWhatIsMissing) {
    const Value& row = items()["listRow"];
    const ItemMap item = handleMusicResponsiveListItemRenderer(row);
    // "endpoint" is not among the keys: a field without a source is left out of the item and not
    // stored as null. The video id "vq" is the menu's, which takes precedence over the one from
    // the runs.
    expectItem(item, {{"thumbnails", "explicit", "title", "subtitle", "videoId", "type", "artists", "album",
                       "playlistRadioId", "feedbackToken"},
                      u"Song"_s,
                      u"Artist A • Album X • 3:30"_s,
                      u"vq"_s,
                      u"SONG"_s,
                      true});
    // The artwork list must be the very one inside the row, not an equal copy.
    EXPECT_TRUE(identical(item["thumbnails"],
                          nav(row, {u"thumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s})));
    EXPECT_EQ(item["artists"].toList().size(), 1);
    EXPECT_EQ(item["album"]["name"], Value(u"Album X"_s));
    EXPECT_EQ(item["playlistRadioId"], Value(u"RDAMVMv1"_s));
    EXPECT_EQ(item["feedbackToken"], Value(u"tok"_s));
}

TEST(ItemParsers, ListRowFallsBackToTheRendererAndTheCallersArtwork) {
    const Value& row = items()["listRowFallbacks"];
    const Value callers = json(R"([{"url": "https://t/header.jpg"}])");
    // The second argument is artwork for a row that has none of its own, as when a page shows one
    // picture in its header for all its rows.
    const ItemMap item = handleMusicResponsiveListItemRenderer(row, callers);
    // With no further facts in the columns, the subtitle repeats the title "Track". The video id
    // and the type come from the renderer here, because the runs supply neither.
    expectItem(item, {{"thumbnails", "explicit", "title", "subtitle", "endpoint", "videoId", "type"},
                      u"Track"_s,
                      u"Track"_s,
                      u"p1"_s,
                      u"ALBUM"_s,
                      false});
    EXPECT_TRUE(identical(item["thumbnails"], callers));
    EXPECT_TRUE(identical(item["endpoint"], nav(row, {u"navigationEndpoint"_s, u"browseEndpoint"_s})));
}

TEST(ItemParsers, CardJoinsItsSubtitleAndListsBothArtists) {
    const Value& card = items()["card"];
    const ItemMap item = handleMusicTwoRowItemRenderer(card);
    // The card has no video, so "videoId" is absent from the keys and the expected value is null.
    // Its subtitle is the plain joining of its runs, separators included.
    expectItem(item, {{"title", "thumbnails", "explicit", "subtitle", "aspectRatio", "endpoint", "type", "artists",
                       "playlistId", "playlistRadioId"},
                      u"Album"_s,
                      u"Album • Artist A & Artist B"_s,
                      Value(),
                      u"ALBUM"_s,
                      true});
    EXPECT_EQ(item["aspectRatio"], Value(16.0 / 9.0));
    // The endpoint is taken from the first run of the title, and shared with it.
    EXPECT_TRUE(identical(item["endpoint"],
                          nav(card, {u"title"_s, u"runs"_s, 0, u"navigationEndpoint"_s, u"browseEndpoint"_s})));
    // Each artist keeps its own endpoint, so both names in "Artist A & Artist B" can be opened
    // separately.
    EXPECT_EQ(item["artists"], json(R"([{"name": "Artist A", "endpoint": {"browseId": "UCa",
        "browseEndpointContextSupportedConfigs": {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_ARTIST"}}}},
        {"name": "Artist B", "endpoint": {"browseId": "UCb",
        "browseEndpointContextSupportedConfigs": {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_ARTIST"}}}}])"));
    // Both ids hold the same value for this album, yet they remain separate keys.
    EXPECT_EQ(item["playlistId"], Value(u"OLAKs"_s));
    EXPECT_EQ(item["playlistRadioId"], Value(u"OLAKs"_s));
}

TEST(ItemParsers, MultiRowItemIsAlwaysWideAndIgnoresItsMenu) {
    const ItemMap item = handleMusicMultiRowListItemRenderer(items()["multiRow"]);
    // There is no "explicit" key for this kind of row, unlike the list row, the card and the queue
    // row, which store false when they have no badge.
    expectItem(item, {{"title", "type", "description", "thumbnails", "subtitle", "videoId", "playlistId", "endpoint",
                       "aspectRatio"},
                      u"Episode 1"_s,
                      u"Jan 1 • Show"_s,
                      u"e1"_s,
                      u"EPISODE"_s,
                      Value()});
    EXPECT_EQ(item["aspectRatio"], Value(16.0 / 9.0));
    EXPECT_EQ(item["description"], Value(u"About the episode"_s));
    EXPECT_EQ(item["playlistId"], Value(u"PLshow"_s));
}

TEST(ItemParsers, QueueRowEndsWithTheMenusVideoId) {
    const ItemMap item = handlePlaylistPanelVideoRenderer(items()["queueRow"]);
    // The menu's id replaces the earlier one in place, so "videoId" still stands before
    // "playlistId" in the order of keys.
    expectItem(item, {{"title", "thumbnails", "explicit", "subtitle", "aspectRatio", "videoId", "playlistId", "type",
                       "artists", "album"},
                      u"Next song"_s,
                      u"Artist A • Album X • 1987"_s,
                      u"menu"_s,
                      u"SONG"_s,
                      false});
    EXPECT_EQ(item["aspectRatio"], Value(1.0));
    EXPECT_EQ(item["playlistId"], Value(u"RDAMVMx"_s));
}

// A list row of these flex columns (after a title column) and fixed columns.
// A column is its runs' texts; a text "@X" is a run that links to a page of
// type X ("ARTIST", "ALBUM") and shows "X name", a text "*" a column without
// runs.
Value listRowOf(const QStringList& columns, const Value& fixedColumns = {}) {
    // The title column comes first in each row and carries the video id "v1", so the loop that
    // uses these rows can expect the same title and id in each case.
    List flex{json(R"({"musicResponsiveListItemFlexColumnRenderer": {"text": {"runs": [{"text": "Title",
        "navigationEndpoint": {"watchEndpoint": {"videoId": "v1"}}}]}}})")};
    for (const QString& column : columns) {
        Map text;
        // For "*" the text map stays empty, with no "runs" key at all, which is not the same as an
        // empty list of runs.
        if (column != u"*"_s) {
            List runs;
            // "@ARTIST| • |3:30" splits into three runs: a linked one, the separator and the
            // length.
            for (const QString& part : column.split(u'|')) {
                // "@ARTIST" loses its first character and becomes the shown text "artist name";
                // other parts are shown as written.
                Map run{{u"text"_s, part.startsWith(u'@') ? part.mid(1).toLower() + u" name"_s : part}};
                if (part.startsWith(u'@')) {
                    // The page type is what lets the parser tell an artist from an album: "@ALBUM"
                    // links to a page of type MUSIC_PAGE_TYPE_ALBUM. The browse id is just the
                    // marker itself.
                    run.insert(u"navigationEndpoint"_s,
                               Map{{u"browseEndpoint"_s,
                                    Map{{u"browseId"_s, part},
                                        {u"browseEndpointContextSupportedConfigs"_s,
                                         Map{{u"browseEndpointContextMusicConfig"_s,
                                              Map{{u"pageType"_s, u"MUSIC_PAGE_TYPE_"_s + part.mid(1)}}}}}}}});
                }
                runs.append(std::move(run));
            }
            text.insert(u"runs"_s, std::move(runs));
        }
        flex.append(Map{{u"musicResponsiveListItemFlexColumnRenderer"_s, Map{{u"text"_s, std::move(text)}}}});
    }
    Map row{{u"flexColumns"_s, std::move(flex)}};
    // Null leaves the key out altogether, so a row without fixed columns differs from one where
    // they have an unexpected shape.
    if (!fixedColumns.isNull()) {
        row.insert(u"fixedColumns"_s, fixedColumns);
    }
    return row;
}

// A row's subtitle names what its columns hold of it, whichever columns the
// answer spreads it over; a count of plays in a column of its own is left
// out.
TEST(ItemParsers, ListRowSubtitleJoinsTheFactsOfItsColumns) {
    const Value length =
        json(R"([{"musicResponsiveListItemFixedColumnRenderer": {"text": {"runs": [{"text": "3:30"}]}}}])");
    struct Case {
        const char* name;
        QStringList columns;
        Value fixed;
        Value subtitle;
    };
    // Columns are joined with " • " after those without facts are dropped: artist, "1.2M plays"
    // and the fixed "3:30" give "artist name • 3:30". A count within a longer column stays, as
    // "7.3M views" does. A length already in the columns is not added again from the fixed ones,
    // and fixed columns of a wrong shape are ignored without an error. When nothing remains, the
    // subtitle is null.
    const Case cases[] = {
        {"a search result's song, its plays apart",
         {u"@ARTIST| • |@ALBUM| • |3:30"_s, u"55M plays"_s},
         {},
         u"artist name • album name • 3:30"_s},
        {"a song that names its kind",
         {u"Song| • |@ARTIST| • |@ALBUM| • |3:30"_s},
         {},
         u"Song • artist name • album name • 3:30"_s},
        {"an album track: artist, plays, length", {u"@ARTIST"_s, u"1.2M plays"_s}, length, u"artist name • 3:30"_s},
        {"an album track of the album's artist", {u"*"_s, u"1.2M plays"_s}, length, u"3:30"_s},
        {"a playlist track: artist, album, length",
         {u"@ARTIST"_s, u"@ALBUM"_s},
         length,
         u"artist name • album name • 3:30"_s},
        {"a playlist track without album", {u"@ARTIST"_s, u"*"_s}, length, u"artist name • 3:30"_s},
        {"an artist's song: artist, plays, album",
         {u"@ARTIST"_s, u"900K plays"_s, u"@ALBUM"_s},
         {},
         u"artist name • album name"_s},
        {"a length named twice", {u"@ARTIST| • |3:30"_s}, length, u"artist name • 3:30"_s},
        {"a two-column row", {u"Video| • |@ARTIST| • |7.3M views"_s}, {}, u"Video • artist name • 7.3M views"_s},
        {"fixed columns of a shape not known",
         {u"@ARTIST"_s},
         json(R"([7, "x", {"musicResponsiveListItemFixedColumnRenderer": "3:30"},
             {"musicResponsiveListItemFixedColumnRenderer": {"text": {"runs": [{"text": 3}, "3:30", {}]}}}])"),
         u"artist name"_s},
        {"fixed columns that are not a list", {u"@ARTIST"_s}, json(R"({"text": "3:30"})"), u"artist name"_s},
        {"nothing but plays after the title", {u"*"_s, u"55M plays"_s}, {}, Value()},
    };
    for (const Case& c : cases) {
        const ItemMap item = handleMusicResponsiveListItemRenderer(listRowOf(c.columns, c.fixed));
        EXPECT_EQ(item["subtitle"], c.subtitle) << c.name;
        // The other keys are the runs' as ever.
        EXPECT_EQ(item["title"], Value(u"Title"_s)) << c.name;
        EXPECT_EQ(item["videoId"], Value(u"v1"_s)) << c.name;
        // The expected name is derived from the case: "artist name" if a column links to an
        // artist, otherwise null. The chained access relies on null passing through position 0 and
        // "name".
        EXPECT_EQ(item["artists"][0]["name"],
                  c.columns.join(u'|').contains(u"@ARTIST"_s) ? Value(u"artist name"_s) : Value())
            << c.name;
        EXPECT_EQ(item["album"]["name"], c.columns.join(u'|').contains(u"@ALBUM"_s) ? Value(u"album name"_s) : Value())
            << c.name;
    }
}

TEST(ItemParsers, CardTypeAndAspectRatioFollowTheirSources) {
    struct Case {
        const char* name;
        const char* card;
        Value type;
        double aspectRatio;
    };
    // The type is sought in order: the title's video type, the renderer's page type, then its
    // video type. The first value present decides, even when itemCategory() has no entry for it,
    // so a podcast episode in the title gives null in spite of an album page behind it. The ratio
    // is 16:9 only for the rectangle constant here; the square one and an absent one both give
    // 1.0.
    const Case cases[] = {
        {"song by the title's video type", R"({"title": {"runs": [{"navigationEndpoint": {"watchEndpoint":
            {"watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_ATV"}}}}}]},
            "aspectRatio": "MUSIC_TWO_ROW_ITEM_THUMBNAIL_ASPECT_RATIO_RECTANGLE_16_9"})",
         u"SONG"_s, 16.0 / 9.0},
        {"video by the title's video type", R"({"title": {"runs": [{"navigationEndpoint": {"watchEndpoint":
            {"watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_UGC"}}}}}]},
            "aspectRatio": "MUSIC_TWO_ROW_ITEM_THUMBNAIL_ASPECT_RATIO_SQUARE"})",
         u"VIDEO"_s, 1.0},
        {"a value outside the table and no page type", R"({"title": {"runs": [{"navigationEndpoint": {"watchEndpoint":
            {"watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_PODCAST_EPISODE"}}}}}]}})",
         Value(), 1.0},
        {"the title's present value is looked up, not skipped",
         R"({"title": {"runs": [{"navigationEndpoint": {"watchEndpoint":
            {"watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_PODCAST_EPISODE"}}}}}]},
            "navigationEndpoint": {"browseEndpoint": {"browseEndpointContextSupportedConfigs":
            {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_ALBUM"}}}}})",
         Value(), 1.0},
        {"the renderer's page type before its video type", R"({"title": {"runs": [{"text": "t"}]},
            "navigationEndpoint": {"browseEndpoint": {"browseEndpointContextSupportedConfigs":
            {"browseEndpointContextMusicConfig": {"pageType": "MUSIC_PAGE_TYPE_PLAYLIST"}}},
            "watchEndpoint": {"watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_ATV"}}}}})",
         u"PLAYLIST"_s, 1.0},
    };
    for (const Case& c : cases) {
        const ItemMap item = handleMusicTwoRowItemRenderer(json(c.card));
        EXPECT_EQ(item["type"], c.type) << c.name;
        EXPECT_EQ(item["aspectRatio"], Value(c.aspectRatio)) << c.name;
        EXPECT_EQ(item["explicit"], Value(false)) << c.name;
        // Without subtitle runs that name an artist the key must be absent, which comparing its
        // value with null would not show.
        EXPECT_FALSE(item.contains(u"artists"_s)) << c.name;
    }
}

TEST(ItemParsers, RunsReplaceTheParsersOwnKeysAndTheMenuReplacesBoth) {
    constexpr const char* runVideo = R"({"text": "Run title", "navigationEndpoint": {"watchEndpoint": {"videoId": "run",
        "watchEndpointMusicSupportedConfigs": {"watchEndpointMusicConfig": {"musicVideoType": "MUSIC_VIDEO_TYPE_OMV"}}}}})";
    constexpr const char* menuQueue = R"({"menuServiceItemRenderer": {"icon": {"iconType": "QUEUE_PLAY_NEXT"},
        "serviceEndpoint": {"queueAddEndpoint": {"queueTarget": {"videoId": "menu"}}}}})";
    const Value run = json(runVideo);
    const Value queue = json(menuQueue);
    // The same two fields occur in several places: the title is "Own title" in the card and "Run
    // title" in the run, and the video id is "own", "run" or "menu". The result therefore shows
    // which source won.
    Map card{{u"title"_s, Map{{u"runs"_s, List{json(R"({"text": "Own title"})")}}}},
             {u"navigationEndpoint"_s, json(R"({"watchEndpoint": {"videoId": "own"}})")},
             {u"subtitle"_s, Map{{u"runs"_s, List{run}}}}};
    ItemMap item = handleMusicTwoRowItemRenderer(card);
    EXPECT_EQ(item["title"], Value(u"Run title"_s));
    // The order of precedence is own field, then run, then menu, each later one replacing the
    // earlier, so "own" has already given way to "run".
    EXPECT_EQ(item["videoId"], Value(u"run"_s));
    // Replaced keys keep their places.
    EXPECT_EQ(item.keys(), (QStringList{"title", "explicit", "subtitle", "aspectRatio", "videoId"}));

    // Parsing the same card again with only a menu added ties the change of video id to the menu.
    // The title stays the run's, since this menu entry offers none.
    card.insert(u"menu"_s, Map{{u"menuRenderer"_s, Map{{u"items"_s, List{queue}}}}});
    item = handleMusicTwoRowItemRenderer(card);
    EXPECT_EQ(item["title"], Value(u"Run title"_s));
    EXPECT_EQ(item["videoId"], Value(u"menu"_s));
}

TEST(HandleContents, KeepsOnlyItemsWithArtworkAndSkipsUnknownKinds) {
    const Value& contents = items()["contents"];
    // A wrapped queue row counts as its primary entry.
    EXPECT_EQ(titlesOf(handleContents(contents)), (QStringList{"row with art", "Next song"}));

    // The caller's artwork stands in for rows and cards only.
    const Value callers = json(R"([{"url": "https://t/header.jpg"}])");
    const List withArtwork = handleContents(contents, callers);
    // Two more entries survive with the caller's artwork, and the order of the contents is kept.
    // An entry of a kind that does not take it is still dropped when it has no artwork.
    EXPECT_EQ(titlesOf(withArtwork), (QStringList{"row with art", "row without art", "card without art", "Next song"}));
    // Artwork of the row's own is kept; the caller's is a fallback and never an override.
    EXPECT_FALSE(identical(withArtwork[0]["thumbnails"], callers));
    EXPECT_TRUE(identical(withArtwork[1]["thumbnails"], callers));
    EXPECT_TRUE(identical(withArtwork[2]["thumbnails"], callers));
}

TEST(ItemParsers, AnEmptyBadgeListIsNoBadge) {
    // Each entry has artwork, since handleContents() would otherwise drop it and leave nothing to
    // check. The list row keeps its badges under "badges", the card and the queue row under
    // "subtitleBadges".
    const List parsed = handleContents(json(R"([
        {"musicResponsiveListItemRenderer": {"badges": [],
            "flexColumns": [{"musicResponsiveListItemFlexColumnRenderer": {"text": {"runs": [{"text": "Row"}]}}}],
            "thumbnail": {"musicThumbnailRenderer": {"thumbnail": {"thumbnails": [{"url": "https://t/r.jpg"}]}}}}},
        {"musicTwoRowItemRenderer": {"subtitleBadges": [], "title": {"runs": [{"text": "Card"}]},
            "thumbnailRenderer": {"musicThumbnailRenderer": {"thumbnail": {"thumbnails": [{"url": "https://t/c.jpg"}]}}}}},
        {"playlistPanelVideoRenderer": {"subtitleBadges": [], "title": {"runs": [{"text": "Queued"}]},
            "thumbnail": {"thumbnails": [{"url": "https://t/q.jpg"}]}}}])"));
    EXPECT_EQ(titlesOf(parsed), (QStringList{"Row", "Card", "Queued"}));
    for (const Value& item : parsed) {
        // The key must be present and false: an empty list counts as no badge, so testing merely
        // for the presence of the list would give the wrong answer.
        EXPECT_EQ(item["explicit"], Value(false)) << item["title"].toText().toStdString();
    }
}

TEST(ItemParsers, MalformedRenderersFail) {
    struct Case {
        const char* name;
        const char* contents;
    };
    // Each entry is either of a known renderer kind with a broken inside, or not a map at all.
    // Both must throw, unlike a map of an unknown kind, which is skipped. The first two rows show
    // that a list row needs at least one run in its columns, not just the columns.
    const Case cases[] = {
        {"a list row without flexColumns", R"([{"musicResponsiveListItemRenderer": {"thumbnail": {}}}])"},
        {"a list row whose columns hold no run", R"([{"musicResponsiveListItemRenderer": {"flexColumns":
            [{"musicResponsiveListItemFlexColumnRenderer": {"text": {}}}]}}])"},
        {"a card whose title runs are empty", R"([{"musicTwoRowItemRenderer": {"title": {"runs": []}}}])"},
        {"a run that is not a map", R"([{"playlistPanelVideoRenderer": {"longBylineText": {"runs": ["x"]}}}])"},
        {"a menu item that is not a map", R"([{"playlistPanelVideoRenderer": {"menu": {"menuRenderer":
            {"items": [7]}}}}])"},
        {"an entry that is not a map", R"(["musicResponsiveListItemRenderer"])"},
        {"a renderer that is not a map", R"([{"musicTwoRowItemRenderer": "card"}])"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(handleContents(json(c.contents)), ProgramError) << c.name;
    }
    // Null contents are an error as well, so a caller has to make sure the list exists before
    // parsing it.
    EXPECT_THROW(handleContents(Value()), ProgramError);
}

}  // namespace
}  // namespace tunora::devuduv
