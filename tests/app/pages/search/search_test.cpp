// The search page's pure rules: its rows (against the shelves' rules), the
// rows of its results list, and the search-history record on real boxes.
#include "app/pages/search/search_rows_model.h"
#include "app/views/item_list_model.h"
#include "app/views/item_rules.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/history/search_history.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Expects an object at the top level. Tests that need a list wrap it under the key "l" and take it
// out again.
Map parse(const char* json) { return parseJson(QByteArrayView(json)).toMap(); }

// ---- Rows ---------------------------------------------------------------------

struct RowCase {
    const char* name;
    // The item as JSON text, so a row can tell a null key from an absent one.
    const char* item;
    TileTap tap;
    LongPress longPress;
    int radius;
    // An empty text stands for no thumbnail; QString compares a null and an empty string as equal.
    const char* thumbnail;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SearchRow : public testing::TestWithParam<RowCase> {};

// Puts one item through the four rule functions, so a row states the whole behaviour of a tile and
// not one side of it.
TEST_P(SearchRow, FollowsTheSearchRules) {
    const RowCase& c = GetParam();
    const Map item = parse(c.item);
    EXPECT_EQ(searchTileTap(item), c.tap);
    EXPECT_EQ(searchTileLongPress(item), c.longPress);
    EXPECT_EQ(searchTileImageRadius(item), c.radius);
    EXPECT_EQ(searchTileThumbnail(item), QString::fromUtf8(c.thumbnail));
}

// A videoId wins over an endpoint, an endpoint alone browses, and with neither the tile does
// nothing, even when the type is SONG. The radius follows the type instead: 30 for ARTIST and
// PROFILE, 3 for the other rows. The thumbnail is the first in the list, "a" in the first row.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchRow,
    testing::Values(
        RowCase{"SongPlays", R"({"videoId":"v","type":"SONG","thumbnails":[{"url":"a","width":40},{"url":"b"}]})",
                TileTap::Play, LongPress::SongWindow, 3, "a"},
        RowCase{"VideoWithEndpointStillPlays", R"({"videoId":"v","endpoint":{"browseId":"b"},"type":"VIDEO"})",
                TileTap::Play, LongPress::SongWindow, 3, ""},
        RowCase{"ArtistIsACircle", R"({"endpoint":{"browseId":"UC"},"type":"ARTIST","thumbnails":[{"url":"x"}]})",
                TileTap::Browse, LongPress::PlaylistWindow, 30, "x"},
        RowCase{"ProfileIsACircle", R"({"endpoint":{"browseId":"UC"},"type":"PROFILE"})", TileTap::Browse,
                LongPress::PlaylistWindow, 30, ""},
        RowCase{"AlbumIsSquare", R"({"endpoint":{"browseId":"MP"},"type":"ALBUM"})", TileTap::Browse,
                LongPress::PlaylistWindow, 3, ""},
        RowCase{"NeitherDoesNothing", R"({"title":"t","type":"SONG","thumbnails":[]})", TileTap::None, LongPress::None,
                3, ""},
        RowCase{"NullKeysCountAsAbsent", R"({"videoId":null,"endpoint":null})", TileTap::None, LongPress::None, 3, ""}),
    [](const testing::TestParamInfo<RowCase>& row) { return std::string(row.param.name); });

TEST(SearchRows, TheModelActsByTheSearchRules) {
    FakeActions actions;
    // Row 0 has neither key, row 1 has an endpoint and row 2 a videoId, so one model covers the
    // three outcomes.
    ItemListModel model(parse(R"({"l":[{"title":"t"},{"endpoint":{"browseId":"UC"},"title":"A","type":"ARTIST"},
                                       {"videoId":"v","title":"S","subtitle":"Song"}]})")[u"l"_s]
                            .toList());
    model.setRowRules(RowRules::Search);
    model.tap(0);
    model.longPress(0);
    // The fake records what the model asks for; a tap and a long press on row 0 must leave its
    // three lists empty.
    EXPECT_TRUE(actions.played.empty());
    EXPECT_TRUE(actions.songWindows.empty());
    EXPECT_TRUE(actions.playlistWindows.empty());

    model.longPress(1);
    ASSERT_EQ(actions.playlistWindows.size(), 1u);
    model.tap(2);
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played[0].value(u"videoId"_s).toText(), u"v"_s);
    // The same rules reach the view through the roles: the artist's row is a circle and the song's
    // row is marked as playing.
    EXPECT_EQ(model.data(model.index(1), ItemListModel::RowImageRadiusRole), QVariant(30));
    EXPECT_EQ(model.data(model.index(2), ItemListModel::PlaysRole), QVariant(true));

    // The shelves' rules play the row without either key.
    model.setRowRules(RowRules::Shelf);
    // The same row 0 that did nothing above now plays, which takes the count from 1 to 2. The new
    // rules apply to a filled model without setting its items again.
    model.tap(0);
    EXPECT_EQ(actions.played.size(), 2u);
    EXPECT_EQ(model.data(model.index(1), ItemListModel::RowImageRadiusRole), QVariant(3));
}

// ---- The results' rows ----------------------------------------------------------

// Each row as "H:<title>" or "<title>", then "[" for a card's first row and
// "]" for its last.
QStringList describeRows(const SearchRowsModel& rows) {
    QStringList out;
    for (int row = 0; row < rows.rowCount(); ++row) {
        const QModelIndex at = rows.index(row);
        QString text = (at.data(SearchRowsModel::IsHeaderRole).toBool() ? u"H:"_s : QString()) +
                       at.data(ItemListModel::TitleRole).toString();
        // Prepended after the header mark is in place, so the first row of a titled card reads
        // "[H:Songs". A card of one row gets both brackets, as "[c]".
        if (at.data(SearchRowsModel::FirstInCardRole).toBool()) {
            text.prepend(u'[');
        }
        if (at.data(SearchRowsModel::LastInCardRole).toBool()) {
            text.append(u']');
        }
        out.append(text);
    }
    return out;
}

TEST(SearchResultRows, AreTheShelvesHeadersAndItemsAndGrowInPlace) {
    SectionListModel shelves;
    shelves.setRowRules(RowRules::Search);
    // Three shelves for three shapes of card: a titled one, one without contents, which gives no
    // rows at all, and an untitled one, which gives its items without a header.
    shelves.setSections(parse(R"({"l": [
        {"title": "Songs", "contents": [{"title": "a", "videoId": "a"}, {"title": "b", "videoId": "b"}]},
        {"title": "Empty", "contents": []},
        {"title": "", "contents": [{"title": "c", "videoId": "c"}]}]})")[u"l"_s]
                            .toList());
    SearchRowsModel rows;
    rows.setSections(&shelves);
    EXPECT_EQ(describeRows(rows), (QStringList{u"[H:Songs"_s, u"a"_s, u"b]"_s, u"[c]"_s}));
    // An item row acts through its own shelf.
    const QModelIndex b = rows.index(2);
    // Row 2 of the list is item 1 of its shelf, because the header takes row 0.
    EXPECT_EQ(b.data(SearchRowsModel::ItemRowRole).toInt(), 1);
    // The row hands out the shelf's own item model, the same object and not a copy, so a tap with
    // the shelf's row number reaches the right song.
    EXPECT_EQ(b.data(SearchRowsModel::ItemsRole).value<QObject*>(),
              shelves.index(0).data(SectionListModel::ItemsRole).value<QObject*>());
    EXPECT_EQ(b.data(ItemListModel::PlaysRole), QVariant(true));

    // A next page's shelves join as inserted rows, and the card before them
    // is told nothing moved.
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    List all = shelves.sections();
    // Appending to `all` has to reach the list the shelves hold, so this step relies on List
    // copies sharing their storage.
    all.append(parse(R"({"title": "More", "contents": [{"title": "d", "videoId": "d"}]})"));
    // 3 is the index of the first new section: the empty shelf counts here although it has no
    // rows.
    shelves.sectionsAppended(3);
    EXPECT_EQ(describeRows(rows), (QStringList{u"[H:Songs"_s, u"a"_s, u"b]"_s, u"[c]"_s, u"[H:More"_s, u"d]"_s}));
    ASSERT_EQ(inserted.count(), 1);
    // Four rows, 0 to 3, stood before, so the header and the one song of the new shelf arrive as
    // the single range 4 to 5.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 4);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 5);
    // A reset would make a view drop its delegates and its place in the list, so growth has to
    // come as an insertion.
    EXPECT_EQ(reset.count(), 0);

    // A "more" page has no header rows.
    rows.setIsMore(true);
    // With the headers gone, the first item of a titled shelf becomes the first row of its card,
    // so "a" takes over the bracket.
    EXPECT_EQ(describeRows(rows), (QStringList{u"[a"_s, u"b]"_s, u"[c]"_s, u"[d]"_s}));
}

// ---- The history record -------------------------------------------------------

class SearchHistoryTest : public testing::Test {
  protected:
    // SETTINGS is opened beside the history because recordSearch reads the switch from it before
    // it writes.
    void SetUp() override {
        larder::Larder().init(dir_.path());
        settings_ = test::run(larder::Larder().openBox(u"SETTINGS"_s));
        history_ = test::run(larder::Larder().openBox(u"SEARCH_HISTORY"_s));
    }
    void TearDown() override {
        test::run(settings_->close());
        test::run(history_->close());
    }
    void record(const QString& query) { test::run(services::recordSearch(*settings_, *history_, query)); }
    // Gives the records as "key=text" in the box's own order, which the first test below shows to
    // be by key and not by time.
    QStringList entries() const {
        QStringList out;
        for (const auto& [key, value] : history_->toMap()) {
            out.append(key.toString() + u"="_s + value.textOr());
        }
        return out;
    }

    test::TempDir dir_;
    std::shared_ptr<larder::Box> settings_;
    std::shared_ptr<larder::Box> history_;
};

// The key is the query in lower case with its spaces kept, so " Daft PUNK " is stored under " daft
// punk ". "QUEEN" falls on the key of "queen" and replaces its text. The record with the leading
// space comes first although it was made second.
TEST_F(SearchHistoryTest, KeepsOneRecordPerLowerCasedQueryWithTheLatestText) {
    record(u"queen"_s);
    record(u" Daft PUNK "_s);
    record(u"QUEEN"_s);
    EXPECT_EQ(entries(), (QStringList{u" daft punk = Daft PUNK "_s, u"queen=QUEEN"_s}));
}

// The same query is recorded with the switch off and then on, so the empty result in between is
// due to the switch and not to the query.
TEST_F(SearchHistoryTest, WritesNothingForAnEmptyQueryOrWithTheSettingOff) {
    record(QString());
    EXPECT_TRUE(entries().isEmpty());
    // SEARCH_HISTORY is a key in the SETTINGS box here, and also the name of the box that holds
    // the records.
    test::run(settings_->put(u"SEARCH_HISTORY"_s, false));
    EXPECT_FALSE(services::searchHistoryEnabled(*settings_));
    record(u"queen"_s);
    EXPECT_TRUE(entries().isEmpty());
    test::run(settings_->put(u"SEARCH_HISTORY"_s, true));
    record(u"queen"_s);
    EXPECT_EQ(entries(), QStringList{u"queen=queen"_s});
}

TEST_F(SearchHistoryTest, AQueryTooLongForAKeyRunsUnrecorded) {
    // A key may take 255 bytes: 255 letters fit exactly and one more is refused. The third query
    // has just 100 characters, so a limit counted in characters would let it through.
    const QString longest = QString(255, u'a');
    record(longest);
    record(longest + u"a"_s);
    record(QString(100, QChar(0x4e2d)));  // 300 bytes of UTF-8
    // The two refused queries leave no record and raise no error, since each record() call returns
    // normally.
    ASSERT_EQ(entries().size(), 1);
    EXPECT_EQ(history_->get(longest).textOr(), longest);
}

}  // namespace
}  // namespace tunora::app
