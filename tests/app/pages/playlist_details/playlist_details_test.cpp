// The playlist details holder over the real library service and a real box
// in a temporary store: rows in stored order, a live append, a record that
// goes, records of odd shape, and removal by identity after the confirm
// sheet with the library's message (a playlist holding one song twice loses
// exactly the swiped one; once the page is gone a Yes removes nothing).
#include "app/pages/playlist_details/playlist_details_cubit.h"
#include "app/views/value_variant.h"
#include "saved_pages_kit.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using tunora::test::run;
using tunora::test::runUntil;

const QString kBox = u"LIBRARY"_s;
const QString kKey = u"CSTMPL1700000000000"_s;

// Every test starts from one stored playlist of three songs whose first and third differ in "n"
// alone, so "n" tells which copy a change touched.
class PlaylistDetailsTest : public test::SavedPagesTest {
  protected:
    void SetUp() override {
        SavedPagesTest::SetUp();
        // The same song twice, as two maps (added from two search results).
        put(kBox, kKey,
            R"({"title":"Mine","isPredefined":false,"songs":[
                {"videoId":"s1","title":"One","n":1},
                {"videoId":"s2","title":"Two","n":2},
                {"videoId":"s1","title":"One","n":3}],"createdAt":1})");
        // The put reaches the library's playlists through the event loop. Without this wait a
        // holder built at once, as most tests do, could find no record under kKey and the state
        // checks right after construction would fail.
        ASSERT_TRUE(runUntil([&] { return library().playlists().contains(kKey); }));
    }
    // The "n" of the stored songs, in order.
    std::vector<std::int64_t> storedNumbers() {
        std::vector<std::int64_t> numbers;
        for (const Value& song : box(kBox).get(kKey)[u"songs"_s].toList()) {
            numbers.push_back(song[u"n"_s].toInteger());
        }
        return numbers;
    }
    // Reads the song back through the model's role, the value a row hands to askRemove. The
    // removal tests need this one and not a map rebuilt from the same JSON, because equal content
    // does not match a stored entry.
    Value rowSong(const PlaylistDetailsCubit& holder, int row) {
        return fromVariant(holder.songs()->data(holder.songs()->index(row), StoredSongListModel::SongRole));
    }
};

TEST_F(PlaylistDetailsTest, ShowsTheRecordsSongsInStoredOrderAndAnAppendAtTheEnd) {
    PlaylistDetailsCubit holder(kKey);
    ASSERT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.title(), u"Mine"_s);
    ASSERT_EQ(holder.songs()->rowCount(), 3);
    EXPECT_EQ(rowSong(holder, 2)[u"n"_s].toInteger(), 3);
    // The spies start after the first three rows are in, so they count the append alone: one
    // insert and no reset means the existing rows were left standing.
    QSignalSpy resets(holder.songs(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(holder.songs(), &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(run(library().addToPlaylist(test::json(R"({"videoId":"s4","n":4})").toMap(), kKey)),
              u"Added to Playlist"_s);
    // The library's message can come back before the holder has heard of the change, so the row
    // count is waited for.
    ASSERT_TRUE(runUntil([&] { return holder.songs()->rowCount() == 4; }));
    EXPECT_EQ(rowSong(holder, 3)[u"n"_s].toInteger(), 4);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 1);
}

TEST_F(PlaylistDetailsTest, ARecordThatGoesIsNotAvailable) {
    PlaylistDetailsCubit holder(kKey);
    run(box(kBox).remove(kKey));
    ASSERT_TRUE(runUntil([&] { return holder.state() == PageCubit::State::Error; }));
    EXPECT_TRUE(holder.missing());
    EXPECT_EQ(holder.errorText(), u"Playlist not available"_s);
    EXPECT_EQ(holder.songs()->rowCount(), 0);

    // A key with no record is reported by the constructor itself; no event loop pass is needed
    // here.
    PlaylistDetailsCubit unknown(u"CSTMPL0"_s);
    EXPECT_EQ(unknown.errorText(), u"Playlist not available"_s);
}

TEST_F(PlaylistDetailsTest, SongsThatAreNotAListShowNoRows) {
    put(kBox, u"CSTMPL2"_s, R"({"title":"Odd","isPredefined":false,"songs":{"a":1}})");
    ASSERT_TRUE(runUntil([&] { return library().playlists().contains(u"CSTMPL2"_s); }));
    PlaylistDetailsCubit holder(u"CSTMPL2"_s);
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.songs()->rowCount(), 0);
}

TEST_F(PlaylistDetailsTest, TheSwipedOneOfTwoEqualSongsGoesWithTheLibrarysMessage) {
    PlaylistDetailsCubit holder(kKey);
    // Row 2 is the copy with n 3. A removal by video id would hit n 1 first and leave 2, 3, or
    // take both copies and leave 2; the expected 1, 2 rules both out.
    holder.askRemove(toVariant(rowSong(holder, 2)));
    ASSERT_TRUE(sheetAsked(1));
    answer(true);
    ASSERT_TRUE(runUntil([&] { return actions.messages.size() == 1; }));
    EXPECT_EQ(actions.messages.at(0), u"Removed from Playlist"_s);
    EXPECT_EQ(storedNumbers(), (std::vector<std::int64_t>{1, 2}));
    ASSERT_TRUE(runUntil([&] { return holder.songs()->rowCount() == 2; }));
}

TEST_F(PlaylistDetailsTest, ARowNotInThePlaylistGetsTheLibrarysRefusal) {
    PlaylistDetailsCubit holder(kKey);
    // Same fields and values as the first stored song, but parsed anew, so it is a different map.
    // It must be refused even though its content equals an entry.
    holder.askRemove(toVariant(test::json(R"({"videoId":"s1","title":"One","n":1})")));
    ASSERT_TRUE(sheetAsked(1));
    answer(true);
    ASSERT_TRUE(runUntil([&] { return actions.messages.size() == 1; }));
    EXPECT_EQ(actions.messages.at(0), u"An error occured"_s);
    EXPECT_EQ(storedNumbers(), (std::vector<std::int64_t>{1, 2, 3}));
}

// With destroy false the holder is closed but still alive when the Yes arrives; with true it has
// been freed as well, so the answer must not reach into it.
struct ClosedCase {
    const char* name;
    bool destroy;
};

class PlaylistDetailsGone : public PlaylistDetailsTest, public testing::WithParamInterface<ClosedCase> {};

TEST_P(PlaylistDetailsGone, AYesAfterThePageClosedRemovesNothing) {
    auto holder = std::make_unique<PlaylistDetailsCubit>(kKey);
    holder->askRemove(toVariant(rowSong(*holder, 0)));
    ASSERT_TRUE(sheetAsked(1));
    holder->close();
    if (GetParam().destroy) {
        holder.reset();
    }
    answer(true);
    // The predicate is never true, so this just runs the event loop for 50 ms. It gives a wrong
    // removal time to show up, since something that must not happen cannot be waited for; the
    // false result is expected and ignored.
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(storedNumbers(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_TRUE(actions.messages.isEmpty());
}

// The case name becomes the test's suffix, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, PlaylistDetailsGone,
                         testing::Values(ClosedCase{"Closed", false}, ClosedCase{"Destroyed", true}),
                         [](const testing::TestParamInfo<ClosedCase>& row) { return std::string(row.param.name); });

TEST_F(PlaylistDetailsTest, ClosingLeavesNoListenerOnTheLibrary) {
    for (int i = 0; i < 20; ++i) {
        PlaylistDetailsCubit holder(kKey);
        EXPECT_TRUE(library().hasListeners());
        holder.close();
        // Checked while the holder is still in scope: close() itself has to drop the listener, not
        // the destructor.
        EXPECT_FALSE(library().hasListeners());
    }
    { PlaylistDetailsCubit destroyedOpen(kKey); }
    // The holder in the block above was never closed, so here the destructor has to do it.
    EXPECT_FALSE(library().hasListeners());
}

TEST_F(PlaylistDetailsTest, ReadsItsKeyFromTheRoutesExtra) {
    PlaylistDetailsCubit holder;
    // The order in which the QML engine builds an object: classBegin, then the properties, then
    // componentComplete. The key is not known at construction here, so the playlist can be loaded
    // no earlier than setExtra.
    holder.classBegin();
    holder.setExtra(toVariant(Map{{u"playlistkey"_s, kKey}}));
    holder.componentComplete();
    EXPECT_EQ(holder.playlistKey(), kKey);
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

}  // namespace
}  // namespace tunora::app
