// The favourites holder over a real box in a temporary store: key order, a
// new favourite in its sorted place by a keyed insert, one republish per
// pass, removal by the box key after the confirm sheet (not after No, not
// once the page is gone), the list the player gets, and no listener left.
#include "app/pages/favourites/favourites_cubit.h"
#include "app/views/value_variant.h"
#include "saved_pages_kit.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using test::shownKeys;
using tunora::test::run;
using tunora::test::runUntil;

const QString kBox = u"FAVOURITES"_s;

// Seeded with d before b, so a list that follows the order of writing instead of the key order
// would show.
class FavouritesCubitTest : public test::SeededBoxTest {
  protected:
    FavouritesCubitTest()
        : SeededBoxTest(kBox,
                        {{u"d"_s, R"({"videoId":"d","title":"D"})"}, {u"b"_s, R"({"videoId":"b","title":"B"})"}}) {}
};

TEST_F(FavouritesCubitTest, ListsInKeyOrderAndInsertsANewFavouriteInItsPlace) {
    FavouritesCubit holder;
    // The holder has read the box by the end of its constructor; no emitState() call is needed.
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"b"_s, u"d"_s}));
    QSignalSpy resets(holder.songs(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(holder.songs(), &QAbstractItemModel::rowsInserted);
    put(kBox, u"c"_s, R"({"videoId":"c","title":"C"})");
    ASSERT_TRUE(runUntil([&] { return holder.count() == 3; }));
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserts.count(), 1);
    // Argument 1 of rowsInserted is the first new row: c goes between b and d, at row 1.
    EXPECT_EQ(inserts.at(0).at(1).toInt(), 1);
}

TEST_F(FavouritesCubitTest, AWriteOfManyKeysRepublishesOnce) {
    FavouritesCubit holder;
    // The spy starts after construction, so the holder's first publish is not counted.
    QSignalSpy published(&holder, &PageCubit::published);
    run(box(kBox).putAll({{u"e"_s, test::json(R"({"videoId":"e"})")},
                          {u"f"_s, test::json(R"({"videoId":"f"})")},
                          {u"g"_s, test::json(R"({"videoId":"g"})")}}));
    // Two seeded records and three new ones make five.
    ASSERT_TRUE(runUntil([&] { return holder.count() == 5; }));
    // The condition is never true, so this simply runs the event loop for 50 ms. A second publish,
    // one per key for instance, would arrive in that time and break the count.
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(published.count(), 1);
}

TEST_F(FavouritesCubitTest, ABoxThatIsNotOpenIsAnErrorAndAsksNothing) {
    // The box is closed before the holder is made, so the holder meets it closed from the start.
    run(box(kBox).close());
    FavouritesCubit holder;
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_FALSE(holder.errorText().isEmpty());
    holder.askRemove(u"b"_s);
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(asked.empty());
}

TEST_F(FavouritesCubitTest, RecordsThatAreNotMapsAreLeftOut) {
    // The key "a" would sort first, so a record wrongly let in would appear at the head of the
    // list.
    run(box(kBox).put(u"a"_s, Value(u"not a record"_s)));
    FavouritesCubit holder;
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"b"_s, u"d"_s}));
}

// `closeFirst` and `destroyFirst` take place while the sheet is up, after the question and before
// the answer. `removed` is the expected outcome.
struct RemovalCase {
    const char* name;
    bool confirm;
    bool closeFirst;
    bool destroyFirst;
    bool removed;
};

// The base fixture takes no parameter, so the parameter interface is mixed in beside it.
class FavouritesRemoval : public FavouritesCubitTest, public testing::WithParamInterface<RemovalCase> {};

TEST_P(FavouritesRemoval, ActsOnTheBoxKeyOnlyWhenConfirmedWhileThePageIsThere) {
    const RemovalCase& c = GetParam();
    // A record restored under a key that is not its video id.
    put(kBox, u"restored-1"_s, R"({"videoId":"x","title":"X"})");
    auto holder = std::make_unique<FavouritesCubit>();
    holder->askRemove(u"restored-1"_s);
    // The sheet must be up before the page is closed or destroyed, or the case would not test an
    // answer that comes too late.
    ASSERT_TRUE(sheetAsked(1));
    EXPECT_EQ(askedWith, QStringList{u"Are you sure you want to remove it?"_s});
    if (c.closeFirst) {
        holder->close();
    }
    if (c.destroyFirst) {
        holder.reset();
    }
    // The holder may already be gone here, so the waiting removal must neither touch it nor write
    // to the box.
    answer(c.confirm);
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(box(kBox).containsKey(u"restored-1"_s), !c.removed);
    EXPECT_TRUE(box(kBox).containsKey(u"b"_s));
    // Only a holder that is still open follows the box: b, d and the restored record make 3, or 2
    // once it is removed.
    if (holder && !c.closeFirst) {
        ASSERT_TRUE(runUntil([&] { return holder->count() == (c.removed ? 2 : 3); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FavouritesRemoval,
                         testing::Values(RemovalCase{"Yes", true, false, false, true},
                                         RemovalCase{"No", false, false, false, false},
                                         RemovalCase{"YesAfterClose", true, true, false, false},
                                         RemovalCase{"YesAfterThePageWent", true, true, true, false}),
                         [](const testing::TestParamInfo<RemovalCase>& row) { return std::string(row.param.name); });

TEST_F(FavouritesCubitTest, ATapPlaysANewListOfCopiesFromTheRow) {
    FavouritesCubit holder;
    // Row 1 is d. The player gets the whole list and the index to start from, not just the tapped
    // song.
    holder.songs()->tap(1);
    ASSERT_EQ(actions.playedAll.size(), 1u);
    EXPECT_EQ(actions.playedFrom.at(0), 1);
    const List played = actions.playedAll.at(0);
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played.at(1)[u"videoId"_s].toText(), u"d"_s);
    // Neither the list nor its maps are the store's.
    const Value stored = box(kBox).get(u"d"_s);
    // Equal in content but not the same object, so a change the player makes to its map does not
    // reach the stored record.
    EXPECT_FALSE(identical(played.at(1), stored));
    EXPECT_EQ(played.at(1), stored);
}

TEST_F(FavouritesCubitTest, TheHeaderPlaysAllFromTheFirstSong) {
    FavouritesCubit holder;
    const Value playlist = fromVariant(holder.playlist());
    ASSERT_EQ(playlist[u"songs"_s].toList().size(), 2);
    // The header's list must also hold copies, checked here on its first song, b.
    EXPECT_FALSE(identical(playlist[u"songs"_s][0], box(kBox).get(u"b"_s)));
}

TEST_F(FavouritesCubitTest, ClosingLeavesNoListenerOnTheBox) {
    // Repeated so that a listener left behind by one round would show in the next rounds' checks
    // as well.
    for (int i = 0; i < 20; ++i) {
        FavouritesCubit holder;
        EXPECT_TRUE(box(kBox).watch().hasListener());
        holder.close();
        EXPECT_FALSE(box(kBox).watch().hasListener());
    }
    { FavouritesCubit destroyedOpen; }
    // A holder destroyed without close() must take its listener away too.
    EXPECT_FALSE(box(kBox).watch().hasListener());
    // A change after closing publishes nothing.
    FavouritesCubit holder;
    holder.close();
    // Made after close(), so that only the write below could be counted.
    QSignalSpy published(&holder, &PageCubit::published);
    put(kBox, u"z"_s, R"({"videoId":"z"})");
    tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(published.count(), 0);
}

}  // namespace
}  // namespace tunora::app
