// The queue drawer's rows: keyed by entry identity (a song queued twice is
// two rows), the current entry marked, the drop rule, and actions that find
// their entry when they run.

#include "app/pages/now_playing/queue_list_model.h"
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

template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

TEST(QueueDrop, LandsWhereTheRowWasDropped) {
    const struct { int from, drop, to; } cases[] = {{0, 3, 2}, {3, 0, 0}, {0, 5, 4}, {2, 2, 2}, {2, 3, 2}, {4, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(QueueListModel::dropTarget(c.from, c.drop), c.to) << c.from << " " << c.drop;
    }
}

class QueueListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sl().registerSingleton(unowned(rig.player()), u"MediaPlayer"_s);
        // Five entries, "b" twice.
        rig.queue({u"a"_s, u"b"_s, u"c"_s, u"b"_s, u"d"_s}, 0);
        model = std::make_unique<QueueListModel>();
        drainEvents();
    }
    void TearDown() override {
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
    EXPECT_NE(identity(1), identity(3));
    EXPECT_TRUE(model->data(model->index(0), QueueListModel::CurrentRole).toBool());
    rig.audio().moveTo(2);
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
    model->remove(second);
    EXPECT_EQ(titles(), (QStringList{u"Song a"_s, u"Song c"_s, u"Song d"_s}));
    EXPECT_EQ(playerIds().join(u' '), u"a c d"_s);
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
    model->move(first, 3);
    EXPECT_EQ(titles(), (QStringList{u"Song b"_s, u"Song c"_s, u"Song a"_s, u"Song b"_s, u"Song d"_s}));
    EXPECT_EQ(playerIds().join(u' '), u"b c a b d"_s);
    drainEvents();
    EXPECT_EQ(model->rowOf(first), 2);
    const QString fourth = identity(3);
    model->move(fourth, 0);
    EXPECT_EQ(model->rowOf(fourth), 0);
    EXPECT_EQ(playerIds().join(u' '), u"b b c a d"_s);
    // Below the last row.
    model->move(fourth, 5);
    EXPECT_EQ(model->rowOf(fourth), 4);
    EXPECT_EQ(playerIds().join(u' '), u"b c a d b"_s);
}

// The player has moved on while the stream has not yet delivered: the
// rows still show the old order, and a drop lands before the row it was
// dropped on all the same.
TEST_F(QueueListTest, ADropWhileAnUpdateIsPendingLandsBeforeTheRowDroppedOn) {
    const struct {
        const char* name;
        int movedFrom, movedTo;  // the player's own move, not yet shown
        int dragged, drop;       // rows, as shown before the drag
        const char* ids;         // the player's queue after the drop
    } cases[] = {
        {"an entry moved to the front", 4, 0, 0, 3, "d b c a b"},
        {"an entry moved to the end", 0, 4, 1, 4, "c b b d a"},
        {"dropped below the last row", 4, 0, 0, 5, "d b c b a"},
        {"dropped where it is", 4, 0, 2, 2, "d a b c b"},
        {"dropped just below itself", 4, 0, 2, 3, "d a b c b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.clear();
        rig.queue({u"a"_s, u"b"_s, u"c"_s, u"b"_s, u"d"_s}, 0);
        drainEvents();
        ASSERT_EQ(titles(), (QStringList{u"Song a"_s, u"Song b"_s, u"Song c"_s, u"Song b"_s, u"Song d"_s}));
        const QString dragged = identity(c.dragged);
        rig.audio().moveAudioSource(c.movedFrom, c.movedTo);
        model->move(dragged, c.drop);
        EXPECT_EQ(playerIds().join(u' '), QString::fromUtf8(c.ids));
        drainEvents();
        EXPECT_EQ(playerIds().join(u' '), QString::fromUtf8(c.ids));
    }
}

TEST_F(QueueListTest, ARemovalSaysWhetherTheEntryLeft) {
    const QString second = identity(1);
    const QString third = identity(2);
    EXPECT_TRUE(model->remove(second));
    EXPECT_EQ(model->rowOf(second), -1);
    // Gone from the player before the stream says so: nothing to remove,
    // and the row waits for the stream.
    rig.audio().removeAudioSourceAt(1);
    EXPECT_FALSE(model->remove(third));
    EXPECT_EQ(model->rowOf(third), 1);
    drainEvents();
    EXPECT_EQ(model->rowOf(third), -1);
}

TEST_F(QueueListTest, ATapPlaysTheEntryFromItsStart) {
    const QString fourth = identity(3);
    rig.audio().calls.clear();
    model->play(fourth);
    EXPECT_EQ(rig.audio().calls, QStringList{u"seek 0"_s});
    EXPECT_EQ(rig.audio().currentIndex(), 3);
}

}  // namespace
}  // namespace tunora::app
