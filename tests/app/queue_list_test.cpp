// The queue drawer's rows: keyed by entry identity (a song queued twice is
// two rows), the current entry marked, the drop rule, and actions that find
// their entry when they run.

#include "app/player/queue_list_model.h"
#include "app/registry/service_locator.h"

#include "playback_rig.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::PlaybackRig;
using tunora::test::drainEvents;

// A shared pointer that never deletes its object, for a registry that wants shared ownership of
// something the rig owns. The object must outlive the pointer's use, hence the clear() in
// TearDown().
template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

TEST(QueueDrop, LandsWhereTheRowWasDropped) {
    // `drop` is a gap between rows, counted before the row is lifted out. Moving down, the gap
    // shifts up by one: from 0 to gap 3 lands on row 2, and gap 5 below five rows is row 4. Moving
    // up, nothing shifts: from 3 to gap 0 is row 0. The gaps on both sides of row 2 leave it
    // there.
    const struct { int from, drop, to; } cases[] = {{0, 3, 2}, {3, 0, 0}, {0, 5, 4}, {2, 2, 2}, {2, 3, 2}, {4, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(QueueListModel::dropTarget(c.from, c.drop), c.to) << c.from << " " << c.drop;
    }
}

class QueueListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registered before the model is made, as the model is handed no player of its own.
        sl().registerSingleton(unowned(rig.player()), u"MediaPlayer"_s);
        // Five entries, "b" twice.
        rig.queue({u"a"_s, u"b"_s, u"c"_s, u"b"_s, u"d"_s}, 0);
        model = std::make_unique<QueueListModel>();
        // Lets the pending queue events reach the model before a test reads its rows.
        drainEvents();
    }
    void TearDown() override {
        // The model goes while the player is still registered, and the registry is emptied before
        // the rig, a member, is destroyed.
        model.reset();
        sl().clear();
    }

    QString identity(int row) const { return model->data(model->index(row), QueueListModel::IdentityRole).toString(); }
    QStringList titles() const {
        QStringList list;
        for (int row = 0; row < model->rowCount(); ++row) {
            list << model->data(model->index(row), QueueListModel::TitleRole).toString();
        }
        return list;
    }
    QStringList playerIds() { return rig.audio().ids(); }

    PlaybackRig rig;
    std::unique_ptr<QueueListModel> model;
};

TEST_F(QueueListTest, ShowsEveryEntryOnceWithTheCurrentMarked) {
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(titles(), (QStringList{u"Song a"_s, u"Song b"_s, u"Song c"_s, u"Song b"_s, u"Song d"_s}));
    // Rows 1 and 3 are the same song "b", so identities taken from the song would collide here.
    EXPECT_NE(identity(1), identity(3));
    EXPECT_TRUE(model->data(model->index(0), QueueListModel::CurrentRole).toBool());
    rig.audio().moveTo(2);
    // The move was made on the audio side, and the model learns of it through events.
    drainEvents();
    EXPECT_FALSE(model->data(model->index(0), QueueListModel::CurrentRole).toBool());
    EXPECT_TRUE(model->data(model->index(2), QueueListModel::CurrentRole).toBool());
    EXPECT_EQ(model->currentRow(), 2);
}

TEST_F(QueueListTest, TwoRemovalsInOnePassRemoveTheTwoNamed) {
    const QString second = identity(1);
    const QString fourth = identity(3);
    // The stream has not delivered between them: positions taken from the
    // rows would name the wrong entry the second time.
    model->remove(fourth);
    // From a b c b d, the first call leaves a b c d and this one a c d, both before any event is
    // handled.
    model->remove(second);
    EXPECT_EQ(titles(), (QStringList{u"Song a"_s, u"Song c"_s, u"Song d"_s}));
    EXPECT_EQ(playerIds().join(u' '), u"a c d"_s);
    // The late delivery must not bring a removed row back.
    drainEvents();
    EXPECT_EQ(titles(), (QStringList{u"Song a"_s, u"Song c"_s, u"Song d"_s}));
    // An entry already gone is left alone (and nothing throws).
    model->remove(second);
    model->move(second, 0);
    model->play(second);
    EXPECT_EQ(playerIds().join(u' '), u"a c d"_s);
}

TEST_F(QueueListTest, ADropMovesTheRowAtOnceAndThePlayerFollows) {
    const QString first = identity(0);
    // Gap 3 seen from row 0 is row 2, so a b c b d becomes b c a b d.
    model->move(first, 3);
    EXPECT_EQ(titles(), (QStringList{u"Song b"_s, u"Song c"_s, u"Song a"_s, u"Song b"_s, u"Song d"_s}));
    EXPECT_EQ(playerIds().join(u' '), u"b c a b d"_s);
    drainEvents();
    EXPECT_EQ(model->rowOf(first), 2);
    // Row 3 now holds the second "b". Its identity is taken once and followed through both moves
    // below, while its row changes from 3 to 0 and then to 4.
    const QString fourth = identity(3);
    model->move(fourth, 0);
    EXPECT_EQ(model->rowOf(fourth), 0);
    EXPECT_EQ(playerIds().join(u' '), u"b b c a d"_s);
    // Below the last row.
    model->move(fourth, 5);
    EXPECT_EQ(model->rowOf(fourth), 4);
    EXPECT_EQ(playerIds().join(u' '), u"b c a d b"_s);
}

TEST_F(QueueListTest, ATapPlaysTheEntryFromItsStart) {
    const QString fourth = identity(3);
    // Drops the calls recorded during set-up, so the exact comparison below sees what the tap
    // caused.
    rig.audio().calls.clear();
    model->play(fourth);
    EXPECT_EQ(rig.audio().calls, QStringList{u"seek 0"_s});
    // Index 3 and not 1: the tapped entry was found by its identity, not by its song.
    EXPECT_EQ(rig.audio().currentIndex(), 3);
}

}  // namespace
}  // namespace tunora::app
