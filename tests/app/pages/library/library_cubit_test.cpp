// The library page's holder over a real store in a temporary folder and the
// real library service: the three fixed cards and their counts, the cards
// of the library's records, what a tap and a right click open, one publish
// per pass with rows kept, and no listener left once it is closed.
#include "app/pages/library/library_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/library_rules.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

Value json(const char* text) { return parseJson(QByteArrayView(text)); }

// The holder is not built with the fixture but by open(), so a test can first write the records
// that the page is to find. Tests that write after open() check the other way in, through the
// holder's listeners. The store, the boxes and the library service are ready before either.
class LibraryCubitTest : public testing::Test {
  protected:
    void SetUp() override {
        larder::Larder().init(dir_.path());
        // All boxes are opened before the client and the library service are built, and `boxes_`
        // keeps them open until TearDown closes them.
        for (const char* name : {"SETTINGS", "LIBRARY", "FAVOURITES", "DOWNLOADS", "SONG_HISTORY"}) {
            boxes_.push_back(tunora::test::run(larder::Larder().openBox(QString::fromLatin1(name))));
        }
        devuduv::ServiceConfig config;
        // The client talks to the loopback fake, so nothing in these tests goes out to the
        // network.
        config.origin = service_.baseUrl().toString();
        client_ = std::make_unique<devuduv::DEVuduv>(devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s),
                                                     devuduv::YTClient::IdUpdate{},
                                                     devuduv::ClientSettings::fromLarder(), std::move(config));
        library_ = std::make_shared<services::LibraryService>(*client_);
        // The holder looks the service up in the locator, so it has to be registered under this
        // name before open() is called.
        sl().registerSingleton(library_, u"LibraryService"_s);
    }
    void TearDown() override {
        // The order matters: the holder listens to the boxes and uses the service, so it goes
        // first. Then the locator and the fixture each give up their reference to the service, and
        // the boxes are closed last, when neither is left to listen to them.
        holder_.reset();
        sl().clear();
        library_.reset();
        for (const auto& box : boxes_) {
            tunora::test::run(box->close());
        }
    }

    larder::Box& box(const char* name) { return *larder::Larder().box(QString::fromLatin1(name)); }
    // Writes the value and then drains the events, so the holder's pass over the change has run on
    // return and a test can compare counts straight away. Two calls are therefore two passes; a
    // test about a single pass must write to the boxes directly.
    void put(const char* name, const QString& key, Value value) {
        tunora::test::run(box(name).put(key, std::move(value)));
        tunora::test::drainEvents();
    }
    // On a second call the new holder is built before the assignment destroys the old one, so for
    // a moment both exist.
    LibraryCubit& open() {
        holder_ = std::make_unique<LibraryCubit>();
        holder_->open();
        return *holder_;
    }
    QVariant role(int row, LibraryCardModel::Role role) const {
        LibraryCardModel& cards = *holder_->cards();
        return cards.data(cards.index(row), role);
    }
    // Gives each card as "kind:key", such as "library:VLsaved", in row order, so one comparison
    // covers which cards are there and how they are sorted.
    QStringList kinds() const {
        QStringList out;
        for (int i = 0; i < holder_->cards()->rowCount(); ++i) {
            out.append(role(i, LibraryCardModel::KindRole).toString() + u':' +
                       role(i, LibraryCardModel::CardKeyRole).toString());
        }
        return out;
    }

    tunora::test::TempDir dir_;
    tunora::test::FakeHttpServer service_;
    std::vector<std::shared_ptr<larder::Box>> boxes_;
    // Declared before `library_` and `holder_`, so the client outlives the service built over it
    // and the holder that uses that service.
    std::unique_ptr<devuduv::DEVuduv> client_;
    std::shared_ptr<services::LibraryService> library_;
    std::unique_ptr<LibraryCubit> holder_;
    FakeActions actions_;
};

// The fixed cards exist without any record behind them. Their count is 0 and not -1, the value a
// library card has when there is no count to show.
TEST_F(LibraryCubitTest, AnEmptyLibraryShowsTheThreeFixedCardsWithoutSongs) {
    LibraryCubit& holder = open();
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(kinds(), (QStringList{u"favourites:favourites"_s, u"downloads:downloads"_s, u"history:history"_s}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(role(i, LibraryCardModel::CountRole), QVariant(0));
        EXPECT_EQ(role(i, LibraryCardModel::ImageRole), QVariant(u"icon"_s));
    }
}

// A download record of `status` in the loose songs' collection.
Value listedDownload(const char* videoId, const char* status) {
    // The "songs" entry with its title is what makes the record belong to a collection; the status
    // is left to the caller because it must not affect the count.
    return Map{{u"videoId"_s, QString::fromUtf8(videoId)},
               {u"status"_s, QString::fromUtf8(status)},
               {u"playlists"_s, json(R"({"songs": {"title": "Songs", "timestamp": 1}})")}};
}

// The Downloads card counts the records the downloads page lists: those in
// a collection, whatever their status (a lost or running song is a row of
// the page too).
TEST_F(LibraryCubitTest, CountsFollowTheBoxesAndDownloadsCountWhatTheDownloadsPageLists) {
    // Opened while the boxes are still empty, so the counts below can only come from the writes
    // that follow.
    LibraryCubit& holder = open();
    put("FAVOURITES", u"a"_s, json(R"({"videoId": "a"})"));
    put("SONG_HISTORY", u"a"_s, json(R"({"videoId": "a"})"));
    put("SONG_HISTORY", u"b"_s, json(R"({"videoId": "b"})"));
    put("DOWNLOADS", u"a"_s, listedDownload("a", "DOWNLOADING"));
    put("DOWNLOADS", u"b"_s, listedDownload("b", "QUEUED"));
    put("DOWNLOADS", u"c"_s, listedDownload("c", "DELETED"));
    // Not listed by the page: no collection, a collection entry without a
    // title, a record of another shape (a restored backup's).
    put("DOWNLOADS", u"d"_s, json(R"({"videoId": "d", "status": "DOWNLOADED"})"));
    put("DOWNLOADS", u"e"_s,
        json(R"({"videoId": "e", "status": "DOWNLOADED", "playlists": {"PL": {"timestamp": 1}}})"));
    put("DOWNLOADS", u"f"_s, Value(u"DOWNLOADED"_s));
    EXPECT_EQ(holder.favouritesCount(), 1);
    EXPECT_EQ(holder.historyCount(), 2);
    // Six records are in the box, but only "a", "b" and "c" are in a collection with a title.
    EXPECT_EQ(holder.downloadsCount(), 3);
    EXPECT_EQ(holder.state(), PageCubit::State::Success);

    // Overwrites the record under the same key, now with a collection. The number of records stays
    // at six while the count goes from 3 to 4, so it cannot be the size of the box.
    put("DOWNLOADS", u"d"_s, listedDownload("d", "DOWNLOADED"));
    EXPECT_EQ(holder.downloadsCount(), 4);
    EXPECT_EQ(role(0, LibraryCardModel::CountRole), QVariant(1));
    EXPECT_EQ(role(1, LibraryCardModel::CountRole), QVariant(4));
    EXPECT_EQ(role(2, LibraryCardModel::CountRole), QVariant(2));
    // A removal has to reach the count just as a write does: "a" was listed, so 4 becomes 3.
    tunora::test::run(box("DOWNLOADS").remove(u"a"_s));
    tunora::test::drainEvents();
    EXPECT_EQ(holder.downloadsCount(), 3);
}

// One record and what its card must show. The record is JSON text, and the expected texts are
// empty where the card has nothing to show.
struct CardCase {
    const char* name;
    const char* record;
    const char* title;
    const char* ownSubtitle;
    // The number of songs, or -1 for no count. A saved page has -1 even when it holds songs, and
    // so does an own playlist without a "songs" key; "songs" that is not a list counts as 0.
    int count;
    const char* image;
    // Set only when `image` is "cover": the first thumbnail with its size rewritten, so
    // ".../w540-h225/a" becomes ".../w512-h512/a".
    const char* cover;
    // At most four, so the playlist of five songs fills four tiles. Entries that are not maps
    // still take a tile each.
    int mosaicTiles;
};

// A fixture of its own for the table, so the plain tests on LibraryCubitTest do not become
// parameterised.
class LibraryCards : public LibraryCubitTest, public testing::WithParamInterface<CardCase> {};

TEST_P(LibraryCards, ShowWhatTheRecordHolds) {
    const CardCase& row = GetParam();
    // Written before open(), so the card is built from what the holder finds when it starts.
    put("LIBRARY", u"K"_s, json(row.record));
    open();
    // Three fixed cards and the one record, which is why the checks below read row 3.
    ASSERT_EQ(holder_->cards()->rowCount(), 4);
    EXPECT_EQ(role(3, LibraryCardModel::KindRole), QVariant(u"library"_s));
    EXPECT_EQ(role(3, LibraryCardModel::TitleRole).toString(), QString::fromUtf8(row.title));
    EXPECT_EQ(role(3, LibraryCardModel::OwnSubtitleRole).toString(), QString::fromUtf8(row.ownSubtitle));
    EXPECT_EQ(role(3, LibraryCardModel::CountRole), QVariant(row.count));
    EXPECT_EQ(role(3, LibraryCardModel::ImageRole).toString(), QString::fromUtf8(row.image));
    EXPECT_EQ(role(3, LibraryCardModel::CoverRole).toString(), QString::fromUtf8(row.cover));
    // As the card's mosaic reads them.
    EXPECT_EQ(LibraryRules().mosaicSongs(role(3, LibraryCardModel::MosaicRole)).size(), row.mosaicTiles);
}

// The rows go from saved pages to own playlists and then to records of odd shape. A record without
// "isPredefined" is treated as an own playlist: the last row has two entries in "songs" and shows
// a count of 2 and a mosaic. An own playlist's subtitle is dropped, and a title that is not text,
// such as 7, becomes empty. The name of each row becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, LibraryCards,
    testing::Values(
        CardCase{"SavedPage",
                 R"({"title": "Album", "subtitle": "Band", "isPredefined": true, "songs": [{"videoId": "a"}],
                     "thumbnails": [{"url": "https://img/w540-h225/a"}, {"url": "https://img/b"}]})",
                 "Album", "Band", -1, "cover", "https://img/w512-h512/a", 0},
        CardCase{"SavedPageWithoutThumbnails", R"({"title": "Album", "isPredefined": true})", "Album", "", -1,
                 "placeholder", "", 0},
        CardCase{"SavedPageWithEmptyThumbnails", R"({"title": "Album", "isPredefined": true, "thumbnails": []})",
                 "Album", "", -1, "placeholder", "", 0},
        CardCase{"SavedPageWithOddThumbnails", R"({"isPredefined": true, "thumbnails": ["https://img/a"]})", "", "", -1,
                 "placeholder", "", 0},
        CardCase{"OwnPlaylist",
                 R"({"title": "Mix", "subtitle": "not shown", "isPredefined": false, "songs": [
                     {"videoId": "a", "thumbnails": [{"url": "https://img/a"}]}, {"videoId": "b"}, {"videoId": "c"},
                     {"videoId": "d"}, {"videoId": "e"}]})",
                 "Mix", "", 5, "mosaic", "", 4},
        CardCase{"OwnPlaylistWithoutSongs", R"({"title": "Empty", "isPredefined": false, "songs": []})", "Empty", "", 0,
                 "placeholder", "", 0},
        CardCase{"SongsThatAreNotAList", R"({"title": "Odd", "isPredefined": false, "songs": "many"})", "Odd", "", 0,
                 "placeholder", "", 0},
        CardCase{"NoSongsKeyAtAll", R"({"title": 7, "isPredefined": false})", "", "", -1, "placeholder", "", 0},
        CardCase{"SongsThatAreNotMaps", R"({"title": "Odd", "songs": ["a", 1]})", "Odd", "", 2, "mosaic", "", 2}),
    [](const testing::TestParamInfo<CardCase>& row) { return std::string(row.param.name); });

// The records are written out of order, so the expected order can only come from sorting by key:
// "AAsaved", then the two "CSTMPL" keys by their last digit, then "VLsaved". Titles and the kind
// of record play no part in it.
TEST_F(LibraryCubitTest, RecordsFollowTheFixedCardsInKeyOrderAndNonMapsGetNone) {
    put("LIBRARY", u"VLsaved"_s, json(R"({"title": "Saved", "isPredefined": true})"));
    put("LIBRARY", u"CSTMPL1700000000001"_s, json(R"({"title": "Second", "isPredefined": false, "songs": []})"));
    put("LIBRARY", u"CSTMPL1700000000000"_s, json(R"({"title": "First", "isPredefined": false, "songs": []})"));
    put("LIBRARY", u"AAsaved"_s, json(R"({"title": "Before", "isPredefined": true})"));
    // This key and the next sort between "AAsaved" and the "CSTMPL" keys. Leaving them out must
    // not leave a gap or an empty card in the middle of the list.
    put("LIBRARY", u"Bnull"_s, Value());
    put("LIBRARY", u"Btext"_s, Value(u"not a record"_s));
    open();
    EXPECT_EQ(kinds(), (QStringList{u"favourites:favourites"_s, u"downloads:downloads"_s, u"history:history"_s,
                                    u"library:AAsaved"_s, u"library:CSTMPL1700000000000"_s,
                                    u"library:CSTMPL1700000000001"_s, u"library:VLsaved"_s}));
}

// The seven rows are the three fixed cards followed by A, B, C and CSTMPL1. B has no endpoint and
// C has text in its place, so the seven taps must push five pages, in row order.
TEST_F(LibraryCubitTest, ATapOpensTheCardsPageAndASavedPageWithoutAnEndpointNothing) {
    put("LIBRARY", u"A"_s, json(R"({"title": "Album", "isPredefined": true, "endpoint": {"browseId": "MPRE1"}})"));
    put("LIBRARY", u"B"_s, json(R"({"title": "No endpoint", "isPredefined": true})"));
    put("LIBRARY", u"C"_s, json(R"({"title": "Text endpoint", "isPredefined": true, "endpoint": "MPRE1"})"));
    put("LIBRARY", u"CSTMPL1"_s, json(R"({"title": "Mine", "isPredefined": false, "songs": []})"));
    LibraryCubit& holder = open();
    for (int i = 0; i < 7; ++i) {
        holder.tap(i);
    }
    holder.tap(7);  // past the end: nothing
    ASSERT_EQ(actions_.pushed.size(), 5u);
    EXPECT_EQ(actions_.pushed[0].first, u"/saved/favourites_page"_s);
    EXPECT_EQ(actions_.pushed[1].first, u"/saved/downloads_page"_s);
    EXPECT_EQ(actions_.pushed[2].first, u"/saved/history_page"_s);
    EXPECT_EQ(actions_.pushed[3].first, u"/browse"_s);
    // The browse page gets the endpoint wrapped in a map under its own key, and nothing else of
    // the record.
    EXPECT_EQ(actions_.pushed[3].second, json(R"({"endpoint": {"browseId": "MPRE1"}})"));
    EXPECT_EQ(actions_.pushed[4].first, u"/saved/playlist_details"_s);
    // An own playlist is opened by its library key alone, so its page has to look the record up
    // and the tap hands over no copy of it.
    EXPECT_EQ(actions_.pushed[4].second, json(R"({"playlistkey": "CSTMPL1"})"));
}

// Rows 0 to 2 are the fixed cards and open no window. Of the three records, the one with a
// "videoId" is the page of a song and is passed over although it has a "playlistId" too.
TEST_F(LibraryCubitTest, ARightClickOpensThePlaylistWindowOfALibraryCardOnly) {
    put("LIBRARY", u"PL1"_s, json(R"({"title": "Saved", "isPredefined": true, "playlistId": "PL1"})"));
    put("LIBRARY", u"PL2"_s,
        json(R"({"title": "Song page", "isPredefined": true, "videoId": "v", "playlistId": "x"})"));
    put("LIBRARY", u"CSTMPL1"_s, json(R"({"title": "Mine", "isPredefined": false, "songs": []})"));
    LibraryCubit& holder = open();
    for (int i = 0; i < 6; ++i) {
        holder.secondaryTap(i);
    }
    ASSERT_EQ(actions_.playlistWindows.size(), 2u);
    // The own playlist's window knows it by its library key; the stored
    // record is not changed. Keys in order: CSTMPL1, PL1, then PL2 (the
    // page of a song: nothing).
    EXPECT_EQ(actions_.playlistWindows[0][u"playlistId"_s], Value(u"CSTMPL1"_s));
    EXPECT_EQ(actions_.playlistWindows[0][u"title"_s], Value(u"Mine"_s));
    // The id was added only to what the window received; the record in the box still has none.
    EXPECT_TRUE(box("LIBRARY").get(u"CSTMPL1"_s)[u"playlistId"_s].isNull());
    EXPECT_TRUE(actions_.playlistWindows[1].identical(box("LIBRARY").get(u"PL1"_s).toMap()));
}

// The starting rows are the three fixed cards, then A at 3 and C at 4. After the write B stands at
// 4, C at 5, and D and E at 6 and 7, which is why the new rows arrive as two separate inserts.
TEST_F(LibraryCubitTest, PublishesOncePerPassAndKeepsTheRowsThatDidNotChange) {
    put("LIBRARY", u"A"_s, json(R"({"title": "A", "isPredefined": false, "songs": []})"));
    put("LIBRARY", u"C"_s, json(R"({"title": "C", "isPredefined": false, "songs": []})"));
    LibraryCubit& holder = open();
    LibraryCardModel& cards = *holder.cards();
    QSignalSpy resets(&cards, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&cards, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&cards, &QAbstractItemModel::dataChanged);
    // Taken after opening, so the holder's first publish is not counted.
    const std::uint64_t before = holder.publishes();

    // One write of three keys and a favourite, in one pass: one publish.
    larder::BoxEntries entries;
    for (const char* key : {"B", "D", "E"}) {
        entries.emplace_back(QString::fromLatin1(key), json(R"({"title": "new", "isPredefined": false})"));
    }
    // Both writes go to the boxes directly and the events are drained once, after the two. The
    // fixture's put() drains after every write, which would allow the holder a publish for each.
    Task<> library = box("LIBRARY").putAll(std::move(entries));
    Task<> favourite = box("FAVOURITES").put(u"f"_s, json(R"({"videoId": "f"})"));
    tunora::test::run(std::move(library));
    tunora::test::run(std::move(favourite));
    tunora::test::drainEvents();
    EXPECT_EQ(holder.publishes(), before + 1);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserts.size(), 2);  // B, then D and E
    // Only the favourites card changed among the rows kept.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 0);

    // A box the page does not show changes nothing.
    tunora::test::run(box("SETTINGS").put(u"THEME_MODE"_s, 2));
    tunora::test::drainEvents();
    EXPECT_EQ(holder.publishes(), before + 1);
}

// Twenty rounds, because a listener left behind by one close would pile up over many visits.
// FAVOURITES is checked while the page is open as well, otherwise a holder that never listened
// would pass too.
TEST_F(LibraryCubitTest, ClosingLeavesNoListenerHoweverOftenThePageOpened) {
    const auto listened = [&](const char* name) { return box(name).watch().hasListener(); };
    for (int i = 0; i < 20; ++i) {
        LibraryCubit& holder = open();
        EXPECT_TRUE(listened("FAVOURITES"));
        holder.close();
        EXPECT_FALSE(listened("FAVOURITES"));
        EXPECT_FALSE(listened("DOWNLOADS"));
        EXPECT_FALSE(listened("SONG_HISTORY"));
        // The library service's own listener stays, and a change reaches
        // no closed holder.
        const std::uint64_t publishes = holder.publishes();
        // A different key in each round, so every write is a real addition to the library and
        // would have to be published if the closed holder still heard of it.
        put("LIBRARY", QString::number(i), json(R"({"title": "x", "isPredefined": false})"));
        EXPECT_EQ(holder.publishes(), publishes);
    }
    // Destroying an open holder removes its listeners too.
    open();
    // No close() comes before this, so the destructor alone has to take the listeners off.
    holder_.reset();
    EXPECT_FALSE(listened("FAVOURITES"));
}

TEST_F(LibraryCubitTest, WithoutALibraryServiceThePageShowsAFailure) {
    // The fixture still keeps the service alive through `library_`; only the locator has lost it,
    // and that is where the holder looks.
    sl().clear();
    LibraryCubit& holder = open();
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_FALSE(holder.errorText().isEmpty());
    // On a loaded page row 0 would open the favourites. In the Error state even this fixed card,
    // which depends on no library record, must push nothing.
    holder.tap(0);
    EXPECT_TRUE(actions_.pushed.empty());
}

}  // namespace
}  // namespace tunora::app
