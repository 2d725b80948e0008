// The shared views' rules: image address rewriting, song rows, cards, shelves
// and their paging, and the models' actions against a fake.
#include "app/providers/media_player_provider.h"
#include "app/views/image_url.h"
#include "app/views/item_list_model.h"
#include "app/views/item_rules.h"
#include "app/views/section_list_model.h"
#include "app/views/section_rows_model.h"
#include "fake_actions.h"
#include "platform/json/json.h"
#include "support/event_loop.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Pins down the rules that turn parsed JSON items and shelves into what the views show, then
// drives the list models that apply them. The first half calls free functions with small JSON
// literals and compares exact results. The second half builds models and reads what they did from
// a FakeActions recorder, created before the action it observes. Parsed maps and lists are shared
// handles, so several tests change a shelf through their own handle and then look at the model, or
// the other way round. The last tests flatten a SectionListModel into the rows of a
// SectionRowsModel and record its change signals.
Map parse(const char* json) { return parseJson(QByteArrayView(json)).toMap(); }

// ---- getEnhancedImage ------------------------------------------------------

struct ImageCase {
    const char* name;
    const char* url;
    // Scale factor multiplied into the width. Left unset it counts as 1, as the row with width 90
    // and no ratio shows.
    std::optional<double> dp;
    // Decides the size only when no width is given; "high" beside a width of 150 still yields 150,
    // not 500.
    const char* quality;
    // Wanted width before scaling. Unset means the quality name picks the size instead.
    std::optional<double> width;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ImageCase. With it a failing row is printed by its name.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class EnhancedImage : public testing::TestWithParam<ImageCase> {};

TEST_P(EnhancedImage, Rewrites) {
    const ImageCase& c = GetParam();
    EXPECT_EQ(getEnhancedImage(QString::fromUtf8(c.url), c.dp, QString::fromUtf8(c.quality), c.width),
              QString::fromUtf8(c.expected));
}

// With a width, the size is width times ratio, rounded up: 150 * 1.25 = 187.5 gives 188, and 40 *
// 2 gives s80. Without one, high is 500, medium 300 and low 100, and both sides get the same
// number, so w540-h225 turns into w500-h500. Suffixes after the size, such as -l90, survive. The
// row names become part of the test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Table, EnhancedImage,
    testing::Values(
        ImageCase{"RoundsTheProductUp", "https://i/a=w60-h60-l90", 1.25, "high", 150, "https://i/a=w188-h188-l90"},
        ImageCase{"WholeProductStays", "https://i/a=w544-h544", 1.0, "high", 150, "https://i/a=w150-h150"},
        ImageCase{"NoRatioIsOne", "https://i/a=w226-h226", std::nullopt, "high", 90, "https://i/a=w90-h90"},
        ImageCase{"SizedSPieceWithWidth", "https://i/a=s1200", 2.0, "high", 40, "https://i/a=s80"},
        ImageCase{"SizedS192WithWidth", "https://i/a=s192", 1.0, "high", 60, "https://i/a=s60"},
        ImageCase{"SPieceKeptWithoutWidth", "https://i/a=s1200", std::nullopt, "high", std::nullopt,
                  "https://i/a=s1200"},
        ImageCase{"High", "https://i/a=w540-h225", std::nullopt, "high", std::nullopt, "https://i/a=w500-h500"},
        ImageCase{"Medium", "https://i/a=w60-h60", std::nullopt, "medium", std::nullopt, "https://i/a=w300-h300"},
        ImageCase{"Low", "https://i/a=w60-h60", std::nullopt, "low", std::nullopt, "https://i/a=w100-h100"},
        ImageCase{"StillForWidth", "https://v/vi/x/sddefault.jpg", 1.0, "high", 100, "https://v/vi/x/mqdefault.jpg"},
        ImageCase{"StillForLow", "https://v/vi/x/sddefault.jpg", std::nullopt, "low", std::nullopt,
                  "https://v/vi/x/mqdefault.jpg"},
        ImageCase{"StillForOtherQuality", "https://v/vi/x/sddefault.jpg", std::nullopt, "max", std::nullopt,
                  "https://v/vi/x/maxresdefault.jpg"},
        ImageCase{"OtherQualityKeepsSizes", "https://i/a=w60-h60", std::nullopt, "max", std::nullopt,
                  "https://i/a=w60-h60"},
        ImageCase{"SpacesTrimmed", "  https://i/a=w60-h60 \n", std::nullopt, "high", std::nullopt,
                  "https://i/a=w500-h500"},
        ImageCase{"SpacesTrimmedForOtherQuality", " https://i/a ", std::nullopt, "x", std::nullopt, "https://i/a"}),
    [](const testing::TestParamInfo<ImageCase>& row) { return std::string(row.param.name); });

// The first entry is sized for the shown width, 50 * 2 = 100, or as "high" when no width is known.
// The medium and low entries follow whatever the first one is. Equal addresses are not merged: the
// 100 pixel one stands both first and last, so the chain keeps three entries.
TEST(ThumbnailChain, ShownSizeThenMediumThenLow) {
    EXPECT_EQ(thumbnailChain(u"https://i/a=w60-h60"_s, 2.0, 50.0),
              (QStringList{u"https://i/a=w100-h100"_s, u"https://i/a=w300-h300"_s, u"https://i/a=w100-h100"_s}));
    EXPECT_EQ(thumbnailChain(u"https://i/a=w60-h60"_s, std::nullopt, std::nullopt),
              (QStringList{u"https://i/a=w500-h500"_s, u"https://i/a=w300-h300"_s, u"https://i/a=w100-h100"_s}));
}

// An image address from outside loads only over http(s); anything else is
// no source at all, for the sizing and the chain alike.
TEST(LoadableImageUrl, OnlyHttpAndHttpsWithAHost) {
    const struct {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://i/a=w60-h60", "https://i/a=w60-h60"},
        {"http://127.0.0.1:8080/x.png", "http://127.0.0.1:8080/x.png"},
        {"HTTPS://i/a", "HTTPS://i/a"},
        {" https://i/a \n", "https://i/a"},
        {"file:///etc/hostname", ""},
        {"FILE:///etc/hostname", ""},
        {"qrc:/qt/qml/Tunora/App/Main.qml", ""},
        {"data:image/png;base64,iVBORw0KGgo=", ""},
        {"/etc/hostname", ""},
        {"art/x.png", ""},
        {"//i/a.png", ""},
        {"https:///a.png", ""},
        {"ftp://i/a.png", ""},
        {"javascript:alert(1)", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromUtf8(c.url);
        const QString expected = QString::fromUtf8(c.expected);
        EXPECT_EQ(loadableImageUrl(url), expected) << c.url;
        // A refused address must stay refused in the functions built on top of the check, with a
        // width and without one. Otherwise a view could still load it through the resized address
        // or through a fallback entry of the chain.
        if (expected.isEmpty()) {
            EXPECT_EQ(getEnhancedImage(url, 1.0, u"high"_s, 60.0), QString()) << c.url;
            EXPECT_EQ(getEnhancedImage(url), QString()) << c.url;
            EXPECT_TRUE(thumbnailChain(url, 1.0, 60.0).isEmpty()) << c.url;
        } else {
            EXPECT_EQ(thumbnailChain(url, 1.0, 60.0).size(), 3) << c.url;
        }
    }
}

// ---- Song rows -------------------------------------------------------------

TEST(SongTileRules, Subtitle) {
    // A ready subtitle wins over the artists. Without one the artists' names are joined, and the
    // album's name is used only when there are no artists to show.
    EXPECT_EQ(songTileSubtitle(parse(R"({"subtitle":"Song • A","artists":[{"name":"B"}]})")), u"Song • A"_s);
    EXPECT_EQ(songTileSubtitle(parse(R"({"artists":[{"name":"A"},{"name":"B"}],"album":{"name":"C"}})")),
              u"A \u00b7 B"_s);
    EXPECT_EQ(songTileSubtitle(parse(R"({"artists":[],"album":{"name":"C"}})")), u"C"_s);
    // A null and an empty QString compare equal, so this accepts either.
    EXPECT_EQ(songTileSubtitle(parse(R"({"title":"x"})")), QString());
}

// The order of the list matters, not the best fit: 40 is too narrow, 60 is the first to reach 50,
// and the wider 120 is never considered. If nothing reaches 50 there is no image, rather than a
// smaller one. The height is the fixed width of 50 divided by the aspect ratio, 50 / 1.7777 =
// 28.126, and stays 50 when the item has no ratio.
TEST(SongTileRules, ImageIsTheFirstAtLeastFiftyWide) {
    const Map item = parse(R"({"thumbnails":[{"url":"a","width":40},{"url":"b","width":60},{"url":"c","width":120}],
                               "aspectRatio":1.7777})");
    EXPECT_EQ(songTileThumbnail(item), u"b"_s);
    EXPECT_NEAR(songTileImageHeight(item), 28.126, 0.001);
    EXPECT_EQ(songTileImageHeight(parse(R"({"thumbnails":[]})")), 50);
    EXPECT_EQ(songTileThumbnail(parse(R"({"thumbnails":[{"url":"a","width":40}]})")), QString());
}

// A videoId beats a browse endpoint, and leadsToBrowse() has to agree with songTileTap() on that.
// A long press on a row needs a videoId; a playlistId alone opens nothing here, unlike on a card.
TEST(SongTileRules, TapAndLongPress) {
    const Map both = parse(R"({"endpoint":{"browseId":"b"},"videoId":"v"})");
    const Map browse = parse(R"({"endpoint":{"browseId":"b"}})");
    const Map chart = parse(R"({"isChart":true,"title":"T"})");
    EXPECT_EQ(songTileTap(both), TileTap::Play);
    EXPECT_FALSE(leadsToBrowse(both));
    EXPECT_EQ(songTileTap(browse), TileTap::Browse);
    EXPECT_TRUE(leadsToBrowse(browse));
    EXPECT_EQ(songTileTap(chart), TileTap::ChartSearch);
    EXPECT_EQ(songTileLongPress(both), LongPress::SongWindow);
    EXPECT_EQ(songTileLongPress(browse), LongPress::None);
    EXPECT_EQ(songTileLongPress(parse(R"({"playlistId":"p"})")), LongPress::None);
}

TEST(SongTileRules, ChartQueryAndEpisodeDescription) {
    EXPECT_EQ(chartQuery(parse(R"({"title":"Song","subtitle":"Artist"})")), u"Song Artist"_s);
    // The query is title, space, subtitle, so a missing subtitle leaves the trailing space in
    // place.
    EXPECT_EQ(chartQuery(parse(R"({"title":"Song"})")), u"Song "_s);
    // Only the text before the first line break is kept, and only for the type EPISODE.
    EXPECT_EQ(episodeDescription(parse(R"({"type":"EPISODE","description":"one\ntwo\nthree"})")), u"one"_s);
    EXPECT_EQ(episodeDescription(parse(R"({"type":"SONG","description":"one"})")), QString());
}

// ---- Cards -----------------------------------------------------------------

TEST(CardRules, TapPrecedence) {
    // Each item here carries what the next rule would accept too, which fixes the order: chartUrl
    // before the endpoint, then videoId before the endpoint. A card with none of them still
    // answers Play.
    EXPECT_EQ(cardTap(parse(R"({"chartUrl":{"title":"x"},"endpoint":{"browseId":"b"}})")), CardTap::ChartDetails);
    EXPECT_EQ(cardTap(parse(R"({"endpoint":{"browseId":"b"},"videoId":"v"})")), CardTap::Play);
    EXPECT_EQ(cardTap(parse(R"({"endpoint":{"browseId":"b"}})")), CardTap::Browse);
    EXPECT_EQ(cardTap(parse(R"({"title":"x"})")), CardTap::Play);
    // The song window wins when a card has both ids; the playlist window needs a playlistId
    // without a videoId.
    EXPECT_EQ(cardLongPress(parse(R"({"videoId":"v","playlistId":"p"})")), LongPress::SongWindow);
    EXPECT_EQ(cardLongPress(parse(R"({"playlistId":"p"})")), LongPress::PlaylistWindow);
    EXPECT_EQ(cardLongPress(parse(R"({"title":"x"})")), LongPress::None);
}

// Bullets in a subtitle get a second space on either side, while the commas of a description
// become bullets with single spaces. A subtitle of nothing but spaces counts as empty.
TEST(CardRules, Subtitle) {
    EXPECT_EQ(cardSubtitle(parse(R"({"subtitle":"Album • Artist • 2020"})")), u"Album  •  Artist  •  2020"_s);
    EXPECT_EQ(cardSubtitle(parse(R"({"description":"A,B"})")), u"A • B"_s);
    EXPECT_EQ(cardSubtitle(parse(R"({"year":"2021"})")), u"2021"_s);
    EXPECT_EQ(cardSubtitle(parse(R"({"subtitle":"  "})")), QString());
    EXPECT_EQ(cardSubtitle(parse(R"({"title":"x"})")), QString());
}

// 600 itself still belongs to the small size; the larger one starts just above it. In both sizes
// the row is 102 higher than its card (252 - 150 and 302 - 200), so the two functions must switch
// at the same width. A missing aspect ratio counts as 1, which makes the card square.
TEST(CardRules, SizesEitherSideOfSixHundred) {
    EXPECT_EQ(cardHeight(600), 150);
    EXPECT_EQ(cardRowHeight(600), 252);
    EXPECT_EQ(cardHeight(601), 200);
    EXPECT_EQ(cardRowHeight(601), 302);
    EXPECT_NEAR(150 * aspectRatio(parse(R"({"aspectRatio":1.7777})")), 266.655, 1e-9);
    EXPECT_EQ(aspectRatio(parse(R"({"title":"x"})")), 1.0);
}

// ---- Shelves ---------------------------------------------------------------

TEST(SectionRules, BodyByViewTypeAndMore) {
    // The second argument is the "more" page flag, and it turns both COLUMN and ROW into a plain
    // column. Off such a page COLUMN is split into pages of songs, SINGLE_COLUMN stays one column,
    // and a shelf without a view type falls back to cards.
    EXPECT_EQ(sectionBody(parse(R"({"viewType":"COLUMN"})"), false), SectionBody::SongPages);
    EXPECT_EQ(sectionBody(parse(R"({"viewType":"COLUMN"})"), true), SectionBody::Column);
    EXPECT_EQ(sectionBody(parse(R"({"viewType":"ROW"})"), true), SectionBody::Column);
    EXPECT_EQ(sectionBody(parse(R"({"viewType":"SINGLE_COLUMN"})"), false), SectionBody::Column);
    EXPECT_EQ(sectionBody(parse(R"({"viewType":"ROW"})"), false), SectionBody::Cards);
    EXPECT_EQ(sectionBody(parse(R"({})"), false), SectionBody::Cards);
}

// Up to five items fit on one page with a row for each. From six on a page has four rows and the
// page count rounds up: 6 items need 2 pages, 8 still need 2, and 9 need 3.
TEST(SectionRules, RowsPerPage) {
    struct Case {
        int items, rows, pages;
    };
    for (const Case c : {Case{1, 1, 1}, Case{5, 5, 1}, Case{6, 4, 2}, Case{9, 4, 3}, Case{8, 4, 2}}) {
        EXPECT_EQ(rowsPerPage(c.items), c.rows) << c.items;
        EXPECT_EQ(pageCount(c.items), c.pages) << c.items;
    }
}

// Half a pixel short of the end does not count as the end. A fetch needs all three conditions at
// once: the first flag set, the second clear and a continuation that is not null; each of the last
// three lines breaks one of them.
TEST(SectionRules, PagesOnlyAtTheExactEnd) {
    EXPECT_TRUE(atScrollEnd(1200, 1200));
    EXPECT_FALSE(atScrollEnd(1199.5, 1200));
    EXPECT_TRUE(mayFetchNext(true, false, Value(u"&ctoken=a&continuation=a"_s)));
    EXPECT_FALSE(mayFetchNext(true, true, Value(u"&ctoken=a&continuation=a"_s)));
    EXPECT_FALSE(mayFetchNext(true, false, Value()));
    EXPECT_FALSE(mayFetchNext(false, false, Value(u"c"_s)));
}

// ---- Models against a fake -------------------------------------------------

TEST(ItemListModelTest, PlayHandsOverACopy) {
    FakeActions actions;
    const List items = parseJson(QByteArrayView(R"([{"videoId":"v","title":"T"}])")).toList();
    ItemListModel model(items);
    model.tap(0);
    // ASSERT rather than EXPECT, because the next lines index into the vector and must not run
    // when it is empty.
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played[0], items.at(0).toMap());
    // Equal content but a different map object. Maps are shared by handle, so if the row's own map
    // were handed over, a change made by the receiver would show up in the list as well.
    EXPECT_FALSE(actions.played[0].identical(items.at(0).toMap()));
    model.tap(5);  // out of range: nothing
    EXPECT_EQ(actions.played.size(), 1u);
}

TEST(ItemListModelTest, BrowseAndChartCards) {
    FakeActions actions;
    ItemListModel model(
        parseJson(QByteArrayView(R"([{"endpoint":{"browseId":"b"}},{"chartUrl":{"title":"c"}}])")).toList());
    // The card at 0 has only a browse endpoint, so the whole item travels along as the route's
    // argument. The card at 1 has a chartUrl and goes to the chart page instead.
    model.cardTap(0);
    model.cardTap(1);
    ASSERT_EQ(actions.pushed.size(), 2u);
    EXPECT_EQ(actions.pushed[0].first, u"/browse"_s);
    EXPECT_EQ(actions.pushed[0].second, Value(parse(R"({"endpoint":{"browseId":"b"}})")));
    EXPECT_EQ(actions.pushed[1].first, u"/chart_details"_s);
    // This item has neither a videoId nor a playlistId, so a long press has nothing to open.
    model.longPress(0);
    EXPECT_TRUE(actions.songWindows.empty());
}

TEST(ItemListModelTest, ChartRowSearchesAndPlaysTheFirstSong) {
    FakeActions actions;
    actions.searchAnswer = parse(R"({"sections":[{"contents":[{"videoId":"first"},{"videoId":"second"}]}]})");
    const Map row = parse(R"({"isChart":true,"title":"Song","subtitle":"Artist"})");
    // playChartRow() is a coroutine; run() drives the event loop until it has finished, so the
    // checks below see its final effects.
    test::run(playChartRow(row));
    // The search uses title and subtitle together, while the message names the title alone. Of the
    // two songs found only the first is played.
    EXPECT_EQ(actions.queries, QStringList{u"Song Artist"_s});
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played[0].value(u"videoId"_s).toText(), u"first"_s);
    EXPECT_EQ(actions.messages, QStringList{u"Searching and playing Song..."_s});
}

// Three ways to end without a song: a section with empty contents, an answer with no sections at
// all, and a search that fails. Every run first announces the search. The two empty answers share
// one message, and the failure has its own and does not escape the coroutine. The messages pile up
// over the three runs, hence six in order.
TEST(ItemListModelTest, ChartRowReportsNothingFoundAndErrors) {
    FakeActions actions;
    actions.searchAnswer = parse(R"({"sections":[{"contents":[]}]})");
    const Map row = parse(R"({"isChart":true,"title":"Song"})");
    test::run(playChartRow(row));
    actions.searchAnswer = Map();
    test::run(playChartRow(row));
    actions.searchFails = true;
    test::run(playChartRow(row));
    EXPECT_TRUE(actions.played.empty());
    EXPECT_EQ(actions.messages,
              (QStringList{u"Searching and playing Song..."_s, u"Song not found"_s, u"Searching and playing Song..."_s,
                           u"Song not found"_s, u"Searching and playing Song..."_s, u"Error playing song"_s}));
}

List shelves(const char* json) { return parseJson(QByteArrayView(json)).toList(); }

QVariant role(const SectionListModel& model, int row, SectionListModel::Role r) {
    return model.data(model.index(row), r);
}

TEST(SectionListModelTest, RolesOfAShelf) {
    FakeActions actions;
    SectionListModel model;
    model.setSections(shelves(R"([
        {"title":"Hits","strapline":"For you","viewType":"COLUMN","contents":[{"videoId":"a"}],
         "thumbnails":[{"url":"https://i/av"}],"trailing":{"text":"More","playable":false}},
        {"title":"Empty","contents":[],"continuation":"c"}])"));
    // A shelf is shown by its contents: the second one has a title and a continuation but no
    // items, and stays hidden.
    EXPECT_TRUE(role(model, 0, SectionListModel::ShownRole).toBool());
    EXPECT_EQ(role(model, 0, SectionListModel::BodyRole).toString(), u"songs"_s);
    EXPECT_EQ(role(model, 0, SectionListModel::AvatarRole).toString(), u"https://i/av"_s);
    EXPECT_EQ(role(model, 0, SectionListModel::TrailingTextRole).toString(), u"More"_s);
    EXPECT_FALSE(role(model, 0, SectionListModel::ContinuesRole).toBool());
    EXPECT_FALSE(role(model, 1, SectionListModel::ShownRole).toBool());
    // The same COLUMN shelf that was "songs" above must now report another body, so the role is
    // worked out from the flag as it currently stands and not fixed in setSections().
    model.setIsMore(true);
    EXPECT_EQ(role(model, 0, SectionListModel::BodyRole).toString(), u"column"_s);
}

TEST(SectionListModelTest, LoadMoreAppendsInPlaceUntilTheShelfEnds) {
    FakeActions actions;
    // Answers are used up in order. The first one brings a new continuation, so the shelf can go
    // on; the second brings none, which ends it.
    actions.moreAnswers.push_back(parse(R"({"items":[{"videoId":"b"}],"continuation":"next"})"));
    actions.moreAnswers.push_back(parse(R"({"items":[{"videoId":"c"}]})"));
    // Kept in a variable because the test later checks that loading through the model changed this
    // very list.
    const List list = shelves(R"([{"title":"S","contents":[{"videoId":"a"}],"continuation":"first"}])");
    SectionListModel model;
    model.setSections(list);
    // Fetched once and used for the whole test. That the row count of this same object goes to 2
    // and then 3 shows that loading appends to the existing item model and does not replace it.
    auto* items = qobject_cast<ItemListModel*>(role(model, 0, SectionListModel::ItemsRole).value<QObject*>());
    ASSERT_NE(items, nullptr);

    // A second press while the first request runs sends nothing.
    Task<> first = model.loadMoreTask(0);
    // Nothing has run the event loop yet, so the task must start at the call and set the loading
    // flag before its first wait. That early flag is what turns away the second request.
    EXPECT_TRUE(role(model, 0, SectionListModel::LoadingRole).toBool());
    test::run(model.loadMoreTask(0));
    test::run(std::move(first));
    // Two calls, one request. Without the guard the same page would be asked for twice.
    EXPECT_EQ(actions.continuations, QStringList{u"first"_s});
    EXPECT_EQ(items->rowCount(), 2);
    EXPECT_EQ(list.at(0)[u"contents"_s].toList().size(), 2);  // the holder's own shelf grew
    EXPECT_EQ(list.at(0)[u"continuation"_s].toText(), u"next"_s);

    // Uses the continuation "next" stored by the first load. The answer has none, so the role
    // turns false and the later call sends no request, leaving the count at 2.
    test::run(model.loadMoreTask(0));
    EXPECT_EQ(items->rowCount(), 3);
    EXPECT_FALSE(role(model, 0, SectionListModel::ContinuesRole).toBool());
    EXPECT_FALSE(role(model, 0, SectionListModel::LoadingRole).toBool());
    test::run(model.loadMoreTask(0));  // ended for good
    EXPECT_EQ(actions.continuations.size(), 2);
}

TEST(SectionListModelTest, TrailingButtonOpensMoreOrPlays) {
    FakeActions actions;
    SectionListModel model;
    model.setSections(shelves(R"([
        {"contents":[{"videoId":"a"}],"trailing":{"text":"More","playable":false,"endpoint":{"browseId":"m"}}},
        {"contents":[{"videoId":"a"}],"trailing":{"text":"Play","playable":false}},
        {"contents":[{"videoId":"a"}],"trailing":{"text":"Play","endpoint":{"playlistId":"p","params":"x"}}}])"));
    // The endpoint with a browseId opens a page, and isMore is added to the argument.
    model.trailingTap(0);
    ASSERT_EQ(actions.pushed.size(), 1u);
    EXPECT_EQ(actions.pushed[0].second, Value(parse(R"({"endpoint":{"browseId":"m"},"isMore":true})")));
    // No endpoint here, so the shelf's own contents are played from index 0, even though playable
    // is false.
    model.trailingTap(1);
    ASSERT_EQ(actions.playedAll.size(), 1u);
    EXPECT_EQ(actions.playedFrom, std::vector<int>{0});
    EXPECT_EQ(actions.playedAll[0].size(), 1);
    // An endpoint with a playlistId starts that playlist and does not play the listed contents, so
    // playedAll is left out of it.
    model.trailingTap(2);
    ASSERT_EQ(actions.playlists.size(), 1u);
    EXPECT_EQ(actions.playlists[0].value(u"playlistId"_s).toText(), u"p"_s);
    EXPECT_EQ(actions.messages.size(), 2);
}

// Starting a playlist fails as a refused queue request does.
class RefusedPlaylist : public FakeActions {
  public:
    // The endpoint is taken by value, so the coroutine frame owns it across the wait. The call is
    // recorded before the wait, which lets the test count attempts although each one fails. The
    // delay makes the error arrive after the caller has already returned to the event loop.
    Task<> startPlaylistSongs(Map endpoint) override {
        playlists.push_back(endpoint);
        co_await delay(std::chrono::milliseconds(1));
        throw Error(u"The music service could not be reached"_s);
    }
};

TEST(SectionListModelTest, AShelfWhosePlaylistCannotStartSaysSoByItsTitle) {
    RefusedPlaylist actions;
    SectionListModel model;
    model.setSections(shelves(R"([
        {"title":"Morning Mix","contents":[{"videoId":"a"}],"trailing":{"text":"Play","endpoint":{"playlistId":"p"}}}])"));
    model.trailingTap(0);
    // trailingTap() returns before the failure arrives, so the test has to keep the loop running
    // until the second message is there. ASSERT also guards the call to last() below.
    ASSERT_TRUE(test::runUntil([&] { return actions.messages.size() == 2; }));
    EXPECT_EQ(actions.messages.last(), MediaPlayerProvider::failureTextOf(u"Morning Mix"_s));
    EXPECT_EQ(actions.playlists.size(), 1u);
}

// ---- SectionRowsModel ------------------------------------------------------

// Each row as "kind title" (an item by its title alone).
QStringList rowsOf(const SectionRowsModel& rows) {
    QStringList out;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex at = rows.index(row);
        const QString kind = at.data(SectionRowsModel::KindRole).toString();
        // The rows model answers the item model's roles as well as its own, so a title can be read
        // the same way from headers, shelves and items.
        const QString title = at.data(ItemListModel::TitleRole).toString();
        // trimmed() drops the space left behind when a row has no title.
        out.append(kind == u"item"_s ? title : (kind + u' ' + title).trimmed());
    }
    return out;
}

// What the view hears: "+first-last", "-first-last", "move" or "reset".
struct RowChanges : QObject {
    // Create it after the first setSections() if that reset should not be recorded. Passing this
    // as the context object cuts the connections when the recorder is destroyed.
    explicit RowChanges(const SectionRowsModel& rows) {
        // A local lambda, so the connections below capture it by value; a reference would dangle
        // once the constructor returns.
        const auto put = [this](const QString& change) { list.append(change); };
        connect(&rows, &QAbstractItemModel::rowsInserted, this,
                [put](const QModelIndex&, int first, int last) { put(u"+%1-%2"_s.arg(first).arg(last)); });
        connect(&rows, &QAbstractItemModel::rowsRemoved, this,
                [put](const QModelIndex&, int first, int last) { put(u"-%1-%2"_s.arg(first).arg(last)); });
        connect(&rows, &QAbstractItemModel::rowsMoved, this, [put] { put(u"move"_s); });
        connect(&rows, &QAbstractItemModel::modelReset, this, [put] { put(u"reset"_s); });
    }
    QStringList list;
};

List shelfList(const char* json) { return shelves(json); }

TEST(SectionRowsModelTest, AColumnIsARowPerItemAndEveryOtherShelfOneRow) {
    SectionListModel model;
    model.setSections(shelfList(R"([
        {"title":"Picks","viewType":"SINGLE_COLUMN","continuation":"c",
         "contents":[{"title":"a","videoId":"a"},{"title":"b","videoId":"b"}]},
        {"title":"Albums","contents":[{"title":"x","browseId":"x"}]},
        {"title":"Empty","viewType":"SINGLE_COLUMN","contents":[]},
        {"viewType":"SINGLE_COLUMN","contents":[{"title":"c","videoId":"c"}]}])"));
    SectionRowsModel rows;
    // Attached before the shelves are set, so the first fill is checked too. In Fatal mode any
    // breach of the item model contract aborts the run.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setSections(&model);
    // Picks has a title, hence a header, and a continuation, hence a footer. Albums has no view
    // type, so it is cards and takes a single row. The empty shelf yields no row, and the last one
    // has neither title nor continuation, so only its item remains.
    EXPECT_EQ(rowsOf(rows),
              (QStringList{u"header Picks"_s, u"a"_s, u"b"_s, u"footer Picks"_s, u"shelf Albums"_s, u"c"_s}));
    // Row 2 overall is item 1 of shelf 0, because the header takes row 0.
    const QModelIndex b = rows.index(2);
    EXPECT_EQ(b.data(SectionRowsModel::SectionRole).toInt(), 0);
    EXPECT_EQ(b.data(SectionRowsModel::ItemRowRole).toInt(), 1);
    EXPECT_EQ(b.data(ItemListModel::PlaysRole).toBool(), true);
    EXPECT_EQ(b.data(SectionRowsModel::shelfRole(SectionListModel::ItemsRole)),
              model.index(0).data(SectionListModel::ItemsRole));
    // shelfRole() maps a role of the shelf model to the one under which a row passes on its
    // shelf's value.
    EXPECT_TRUE(rows.index(3).data(SectionRowsModel::shelfRole(SectionListModel::ContinuesRole)).toBool());
    EXPECT_EQ(rows.index(4).data(SectionRowsModel::shelfRole(SectionListModel::BodyRole)).toString(), u"cards"_s);
    // Shelf numbers count the hidden empty shelf, so this is 3, the index in the SectionListModel,
    // and not the position among the visible shelves.
    EXPECT_EQ(rows.index(5).data(SectionRowsModel::SectionRole).toInt(), 3);
    EXPECT_EQ(rows.roleNames().value(SectionRowsModel::shelfRole(SectionListModel::TrailingTextRole)),
              QByteArray("trailingText"));
}

// The shelves grow and change in place as the holder and "Load More" change
// them: the view hears of the rows that changed, never a reset, until a new
// list of shelves comes.
TEST(SectionRowsModelTest, ChangesOfTheShelvesReachTheViewAsRowChanges) {
    SectionListModel model;
    model.setSections(shelfList(R"([
        {"title":"Picks","viewType":"SINGLE_COLUMN","continuation":"c",
         "contents":[{"title":"a","videoId":"a"},{"title":"b","videoId":"b"}]},
        {"title":"Albums","contents":[{"title":"x","browseId":"x"}]},
        {"viewType":"SINGLE_COLUMN","contents":[{"title":"c","videoId":"c"}]}])"));
    SectionRowsModel rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setSections(&model);
    RowChanges changes(rows);
    // Returns a handle to the model's own contents, not a copy; appending to it changes the shelf.
    const auto contentsOf = [&](int shelf) { return model.sections().at(shelf)[u"contents"_s].toList(); };

    // A next page of the last shelf, added to its shared contents.
    List last = contentsOf(2);
    last.append(parse(R"({"title":"d","videoId":"d"})"));
    last.append(parse(R"({"title":"e","videoId":"e"})"));
    // The model does not notice a change made through a shared handle, so it has to be told. The
    // shelf held 1 item before, and that item sits in row 5, so the two new ones land in rows 6
    // and 7.
    model.shelfGrew(2, 1);
    EXPECT_EQ(changes.list, QStringList{u"+6-7"_s});
    EXPECT_EQ(rowsOf(rows).mid(5), (QStringList{u"c"_s, u"d"_s, u"e"_s}));

    // A keyed republish of a shelf's items: the kept rows move, the new one
    // comes in; the shelf has ended, so its footer goes.
    Map picks = model.sections().at(0).toMap();
    picks.insert(u"contents"_s, shelfList(R"([{"title":"b","videoId":"b"},{"title":"a","videoId":"a"},
                                             {"title":"n","videoId":"n"}])"));
    picks.remove(u"continuation"_s);
    // A start of 0 has the whole shelf compared again, since its kept items changed order. After
    // the move b and a fill rows 1 and 2, the footer leaves row 3 and n enters there. Removing the
    // footer first is why both changes name row 3.
    model.shelfGrew(0, 0);
    EXPECT_FALSE(changes.list.contains(u"reset"_s)) << changes.list.join(u' ').toStdString();
    EXPECT_EQ(changes.list.join(u' '), u"+6-7 move -3-3 +3-3"_s);
    EXPECT_EQ(rowsOf(rows),
              (QStringList{u"header Picks"_s, u"b"_s, u"a"_s, u"n"_s, u"shelf Albums"_s, u"c"_s, u"d"_s, u"e"_s}));

    // A "more" page shows the cards as a column too.
    model.setIsMore(true);
    // Albums grows from one shelf row to a header and an item, so the list now has 9 rows.
    EXPECT_EQ(rowsOf(rows).mid(4, 2), (QStringList{u"header Albums"_s, u"x"_s}));
    EXPECT_FALSE(changes.list.contains(u"reset"_s));

    // Shelves of a next page follow.
    List all = model.sections();
    all.append(parse(R"({"title":"More","viewType":"SINGLE_COLUMN","contents":[{"title":"m","videoId":"m"}]})"));
    // The argument is the index of the first new shelf. Its header and item follow the 9 existing
    // rows, hence 9 and 10.
    model.sectionsAppended(3);
    EXPECT_EQ(changes.list.back(), u"+9-10"_s);
    EXPECT_EQ(rowsOf(rows).mid(9), (QStringList{u"header More"_s, u"m"_s}));

    // A new list of shelves is a new list of rows.
    model.setSections(shelfList(R"([{"title":"New","viewType":"SINGLE_COLUMN","contents":[{"title":"z"}]}])"));
    EXPECT_EQ(changes.list.back(), u"reset"_s);
    EXPECT_EQ(rowsOf(rows), (QStringList{u"header New"_s, u"z"_s}));
}

}  // namespace
}  // namespace tunora::app
