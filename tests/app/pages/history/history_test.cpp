// The history holder over a real box in a temporary store: newest first by
// "updatedAt" (a record without a number there at the end), a song played
// again moving to the top by a keyed move, and a removal that names the
// swiped song even when the list re-sorts under the open confirm sheet.
#include "app/pages/history/history_cubit.h"
#include "saved_pages_kit.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using test::shownKeys;
using tunora::test::run;
using tunora::test::runUntil;

const QString kBox = u"SONG_HISTORY"_s;

class HistoryCubitTest : public test::SeededBoxTest {
  protected:
    HistoryCubitTest()
        : SeededBoxTest(kBox, {{u"a"_s, R"({"videoId":"a","updatedAt":100})"},
                               {u"b"_s, R"({"videoId":"b","updatedAt":300})"},
                               {u"c"_s, R"({"videoId":"c"})"},
                               {u"d"_s, R"({"videoId":"d","updatedAt":"yesterday"})"},
                               {u"e"_s, R"({"videoId":"e","updatedAt":200.5})"}}) {}
};

TEST_F(HistoryCubitTest, NewestFirstWithAnythingButANumberAsZero) {
    HistoryCubit holder;
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"b"_s, u"e"_s, u"a"_s, u"c"_s, u"d"_s}));
}

TEST(UpdatedAt, ReadsANumberAndNothingElse) {
    EXPECT_EQ(updatedAtOf(test::json(R"({"updatedAt":5})")), 5);
    EXPECT_EQ(updatedAtOf(test::json(R"({"updatedAt":2.5})")), 2.5);
    EXPECT_EQ(updatedAtOf(test::json(R"({"updatedAt":"5"})")), 0);
    EXPECT_EQ(updatedAtOf(test::json(R"({"updatedAt":null})")), 0);
    EXPECT_EQ(updatedAtOf(test::json(R"({})")), 0);
    EXPECT_EQ(updatedAtOf(test::json(R"([1])")), 0);
}

TEST_F(HistoryCubitTest, ASongPlayedAgainMovesToTheTopWithoutAReset) {
    HistoryCubit holder;
    QSignalSpy resets(holder.songs(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(holder.songs(), &QAbstractItemModel::rowsMoved);
    put(kBox, u"a"_s, R"({"videoId":"a","updatedAt":400})");
    ASSERT_TRUE(runUntil([&] { return shownKeys(*holder.songs()).value(0) == u"a"_s; }));
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"a"_s, u"b"_s, u"e"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 1);
}

TEST_F(HistoryCubitTest, ARemovalNamesTheSwipedSongAfterTheListReSorted) {
    HistoryCubit holder;
    // The row at index 1 is "e" when the swipe opens.
    const QString swiped = holder.songs()->data(holder.songs()->index(1), StoredSongListModel::StoreKeyRole).toString();
    ASSERT_EQ(swiped, u"e"_s);
    holder.askRemove(swiped);
    ASSERT_TRUE(sheetAsked(1));
    // The song playing gets a new "updatedAt" meanwhile: "a" moves to index 1.
    put(kBox, u"a"_s, R"({"videoId":"a","updatedAt":250})");
    ASSERT_TRUE(runUntil([&] { return shownKeys(*holder.songs()).value(1) == u"a"_s; }));
    answer(true);
    ASSERT_TRUE(runUntil([&] { return !box(kBox).containsKey(u"e"_s); }));
    EXPECT_TRUE(box(kBox).containsKey(u"a"_s));
    ASSERT_TRUE(runUntil([&] { return holder.count() == 4; }));
    EXPECT_EQ(shownKeys(*holder.songs()), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
}

TEST_F(HistoryCubitTest, ATapPlaysTheRowsSongAlone) {
    HistoryCubit holder;
    holder.songs()->tap(0);
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played.at(0)[u"videoId"_s].toText(), u"b"_s);
    EXPECT_TRUE(actions.playedAll.empty());
}

TEST_F(HistoryCubitTest, AnEndpointThatIsNotAMapOpensNothing) {
    put(kBox, u"odd"_s, R"({"title":"Odd","endpoint":"FEmusic_home","updatedAt":500})");
    put(kBox, u"page"_s, R"({"title":"Page","endpoint":{"browseId":"MPRE1"},"updatedAt":400})");
    HistoryCubit holder;
    ASSERT_EQ(shownKeys(*holder.songs()).mid(0, 2), (QStringList{u"odd"_s, u"page"_s}));
    holder.songs()->tap(0);
    EXPECT_TRUE(actions.pushed.empty());
    EXPECT_TRUE(actions.played.empty());
    holder.songs()->tap(1);
    ASSERT_EQ(actions.pushed.size(), 1u);
    EXPECT_EQ(actions.pushed.at(0).first, u"/browse"_s);
}

TEST_F(HistoryCubitTest, RemovingTheLastEntryLeavesAnEmptyList) {
    HistoryCubit holder;
    for (const QString& key : shownKeys(*holder.songs())) {
        run(holder.remove(key));
    }
    ASSERT_TRUE(runUntil([&] { return holder.count() == 0; }));
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

}  // namespace
}  // namespace tunora::app
