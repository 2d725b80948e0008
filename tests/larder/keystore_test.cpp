//: the keystore, its events and its transactions.
#include "test_util.h"

#include "larder/binary/frame_helper.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace tunora::larder {
namespace {

// Collects the events a keystore sends.
struct Recorder {
    // The callback captures `this`, so a Recorder has to stay where it was built; the tests create
    // it as a local and never move or copy it.
    explicit Recorder(const Keystore& ks)
        : sub(ks.watch().listen([this](const BoxEvent& e) { events.push_back(e); })) {}
    // Events arrive through the event loop, so the queue is drained before reading. The exchange
    // leaves an empty list behind, which makes each call return just the events since the previous
    // one.
    std::vector<BoxEvent> take() {
        tunora::test::drainEvents();
        return std::exchange(events, {});
    }
    std::vector<BoxEvent> events;
    // Declared after `events`, so the vector exists before the callback can be registered and
    // outlives the subscription on destruction.
    Subscription sub;
};

std::vector<Key> keysOf(const Keystore& ks) { return ks.getKeys().toVector(); }

// Integer keys sort before text keys, integers by number (2 before 10) and text by code unit ("B"
// before "a"). The insertion order is deliberately different from that.
TEST(Keystore, ListsInKeyOrder) {
    Keystore ks;
    for (const Key& k : {Key(10), Key("b"), Key(2), Key("B"), Key("a")}) {
        ks.insert(Frame::value(k, Value(k.toString())));
    }
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{Key(2), Key(10), Key("B"), Key("a"), Key("b")}));
    std::vector<Value> values;
    // Each value is the text of its own key, so this list shows that values come out in key order
    // as well.
    for (const Value& v : ks.getValues()) {
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<Value>{"2", "10", "B", "a", "b"}));
    // Positions count from 0 in key order: 2, 10, "B", "a", "b", so index 2 is "B" and index 4 is
    // "b".
    EXPECT_EQ(ks.keyAt(2), Key("B"));
    EXPECT_EQ(ks.frameAt(4)->value(), Value("b"));
    EXPECT_EQ(ks.length(), 5);
    EXPECT_TRUE(ks.containsKey(10));
    // The integer 10 and the text "10" are different keys.
    EXPECT_FALSE(ks.containsKey("10"));
    EXPECT_FALSE(ks.get("zz"));
    EXPECT_EQ(ks.getFrame("a")->value(), Value("a"));
}

TEST(Keystore, InsertCountsAndNotifies) {
    Keystore ks;
    Recorder rec(ks);
    // insert() returns the frame it displaced, and null when the key held nothing.
    EXPECT_FALSE(ks.insert(Frame::value("k", Value(1))));
    FramePtr first = ks.get("k");
    // An equal value still raises an event and counts a superseded frame.
    EXPECT_EQ(ks.insert(Frame::value("k", Value(1))), first);
    EXPECT_EQ(ks.deletedEntries(), 1);
    // Deleting an absent key changes nothing and says nothing.
    EXPECT_FALSE(ks.insert(Frame::deletion("absent")));
    EXPECT_EQ(ks.deletedEntries(), 1);
    // Deleting a present key returns the displaced frame and raises the counter from 1 to 2.
    EXPECT_TRUE(ks.insert(Frame::deletion("k")));
    EXPECT_EQ(ks.deletedEntries(), 2);
    // Without notification, no event.
    ks.insert(Frame::value("quiet", Value(0)), false, false);
    // Both equal writes appear and the deletion shows as a null value, while "absent" and "quiet"
    // left no trace.
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"k", 1}, {"k", 1}, {"k", Value()}}));
    // Lazy insertion keeps a lazy frame.
    ks.insert(Frame::value("lazy", Value(5), 20u, 7), true, false);
    EXPECT_TRUE(ks.get("lazy")->lazy());
    EXPECT_EQ(ks.get("lazy")->offset(), 7);
}

TEST(Keystore, LoadingAFileGivesWhatInsertingItsFramesOneByOneGives) {
    // Keys that share their first four units, texts with a NUL in them,
    // integers and texts, each written, overwritten and deleted in turn.
    const std::vector<Key> keys = {Key(0),
                                   Key(7),
                                   Key(4294967295LL),
                                   Key("abcd"),
                                   Key("abcde"),
                                   Key("abcc"),
                                   Key("ab"),
                                   Key(QString("ab") + QChar(0)),
                                   Key(QString("ab") + QChar(0) + "c"),
                                   Key(""),
                                   Key("\u00e9t\u00e9"),
                                   Key("\U0001F3B5")};
    // Fixed seeds make a failing sequence repeatable; the seed is printed when the key lists
    // differ.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::vector<FramePtr> frames;
        for (int i = 0; i < 400; ++i) {
            const Key& key = keys[rng() % keys.size()];
            // About one frame in four is a deletion. Each value is its step number, so a wrong
            // survivor for a key can be told from the right one.
            frames.push_back(rng() % 4 == 0 ? Frame::deletion(key) : Frame::value(key, Value(i)));
        }
        Keystore oneByOne;
        // The plain path serves as the reference. All three stores share the same frame objects,
        // so later checks can compare pointers instead of values.
        for (const FramePtr& frame : frames) {
            oneByOne.insert(frame, false, false);
        }
        Keystore loaded;
        loaded.load(frames);
        // Into an index that holds entries already, frame by frame.
        Keystore topped;
        // "zz" is not in `keys`, so no loaded frame can touch it and it must remain as exactly one
        // extra entry.
        topped.insert(Frame::value("zz", Value(-1)), false, false);
        topped.load(frames);
        // This has to stop the test on a mismatch, because the loop below reads both stores at the
        // same positions.
        ASSERT_EQ(keysOf(loaded), keysOf(oneByOne)) << seed;
        for (qsizetype i = 0; i < oneByOne.length(); ++i) {
            EXPECT_EQ(loaded.frameAt(i), oneByOne.frameAt(i));  // the very frames
        }
        // Keys whose last frame was a deletion are looked up too; both stores must then return
        // null.
        for (const Key& key : keys) {
            EXPECT_EQ(loaded.get(key), oneByOne.get(key));  // found by search too
        }
        EXPECT_EQ(loaded.deletedEntries(), oneByOne.deletedEntries());
        EXPECT_EQ(loaded.autoIncrementValue(), oneByOne.autoIncrementValue());
        EXPECT_EQ(topped.length(), oneByOne.length() + 1);
        // Adding "zz" superseded nothing, so the counter matches although the store was not empty
        // when loading began.
        EXPECT_EQ(topped.deletedEntries(), oneByOne.deletedEntries());
    }
}

// The counter hands out the next integer and moves past it, without storing a key. Inserting a
// larger integer key raises it: after 41 the next is 42.
TEST(Keystore, AutoIncrement) {
    Keystore ks;
    EXPECT_EQ(ks.autoIncrement(), 0);
    EXPECT_EQ(ks.autoIncrement(), 1);
    ks.insert(Frame::value(41, Value()), false, false);
    EXPECT_EQ(ks.autoIncrement(), 42);
    // 42 was handed out but never inserted, so this deletes an absent key, while the next line
    // deletes a present one. Neither moves the counter back.
    ks.insert(Frame::deletion(42), false, false);
    ks.insert(Frame::deletion(41), false, false);
    EXPECT_EQ(ks.autoIncrement(), 43);  // deleting keys does not lower it
    ks.insert(Frame::value("text", Value()), false, false);
    // A text key has no effect on the counter, so 44 simply follows 43.
    EXPECT_EQ(ks.autoIncrement(), 44);
    ks.clear();
    EXPECT_EQ(ks.autoIncrement(), 0);

    // After loading a box whose largest integer key is 7, the next is 8.
    Keystore loaded;
    // Encoded frames are joined back to back, and the text key comes last to show that the largest
    // integer counts, not the last key.
    QByteArray bytes = test::encodeFrame(Frame(Key(3), Value(1))) + test::encodeFrame(Frame(Key(7), Value(1))) +
                       test::encodeFrame(Frame(Key("x"), Value(1)));
    FrameHelper::framesFromBytes(bytes, loaded, test::defaultRegistry());
    EXPECT_EQ(loaded.autoIncrement(), 8);
}

// clear() returns how many entries it removed, sends one null event for each in key order, and
// resets the superseded count.
TEST(Keystore, Clear) {
    Keystore ks;
    Recorder rec(ks);
    EXPECT_EQ(ks.clear(), 0);
    EXPECT_TRUE(rec.take().empty());
    ks.insert(Frame::value("b", Value(1)), false, false);
    ks.insert(Frame::value(5, Value(1)), false, false);
    ks.insert(Frame::value("a", Value(1)), false, false);
    // Overwrites "a", so the superseded count is not already zero when clear() has to reset it.
    // The index still gains no entry.
    ks.insert(Frame::value("a", Value(2)), false, false);
    ASSERT_TRUE(ks.beginTransaction({Frame::value("c", Value(1))}));
    // Discards the event that beginTransaction sent for "c", so the final check sees what clear()
    // sent and nothing else.
    rec.take();
    // The entries are 5, "a", "b" and the still pending "c".
    EXPECT_EQ(ks.clear(), 4);
    EXPECT_EQ(ks.length(), 0);
    EXPECT_EQ(ks.deletedEntries(), 0);
    EXPECT_EQ(ks.transactions().size(), 1u);  // pending transactions are not touched
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{5, Value()}, {"a", Value()}, {"b", Value()}, {"c", Value()}}));
}

TEST(Keystore, FramesAreShared) {
    Keystore ks;
    FramePtr frame = Frame::value("k", Value(Map{{"a", 1}}));
    ASSERT_TRUE(ks.beginTransaction({frame}));
    // The back end sets length and offset after its append; the index sees them.
    frame->setLength(30);
    frame->setOffset(1234);
    // Compares addresses: the index must hold the caller's frame itself, since a copy would miss
    // the length and offset set afterwards.
    EXPECT_EQ(ks.get("k").get(), frame.get());
    EXPECT_EQ(ks.get("k")->offset(), 1234);
    EXPECT_EQ((*ks.frames().begin())->length(), 30u);
    ks.commitTransaction();
    EXPECT_TRUE(ks.transactions().empty());
}

TEST(Transactions, BeginAppliesAndNotifiesAtOnce) {
    Keystore ks;
    Recorder rec(ks);
    ks.insert(Frame::value("old", Value(0)), false, false);
    // True means at least one frame changed the index. The deletion of "absent" is skipped and
    // appears neither in the transaction nor among the events.
    EXPECT_TRUE(
        ks.beginTransaction({Frame::value("new", Value(1)), Frame::value("old", Value(2)), Frame::deletion("absent")}));
    EXPECT_EQ(ks.get("new")->value(), Value(1));
    EXPECT_EQ(ks.get("old")->value(), Value(2));
    ASSERT_EQ(ks.transactions().size(), 1u);
    const KeyTransaction& t = ks.transactions().front();
    // `added` lists every key written, including overwritten ones, while `deleted` keeps the frame
    // a key held before. A rollback needs both to tell a key to restore from a key to remove.
    EXPECT_EQ(t.added, (std::vector<Key>{"new", "old"}));
    ASSERT_EQ(t.deleted.size(), 1u);
    EXPECT_EQ(t.deleted.at("old")->value(), Value(0));
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"new", 1}, {"old", 2}}));
    // Nothing changed: no transaction.
    EXPECT_FALSE(ks.beginTransaction({Frame::deletion("absent")}));
    EXPECT_FALSE(ks.beginTransaction({}));
    EXPECT_EQ(ks.transactions().size(), 1u);
    // The first commit settles the one pending transaction; the second finds none and throws, as
    // does the cancel that follows.
    EXPECT_THROW(
        {
            ks.commitTransaction();
            ks.commitTransaction();
        },
        ProgramError);
    EXPECT_THROW(ks.cancelTransaction(), ProgramError);
}

// The batch overwrites "a", deletes "b" and adds "c", so one rollback has to restore two frames
// and remove one key.
TEST(Transactions, CancelRestoresAndRemoves) {
    Keystore ks;
    Recorder rec(ks);
    ks.insert(Frame::value("a", Value(1)), false, false);
    ks.insert(Frame::value("b", Value(2)), false, false);
    ASSERT_TRUE(
        ks.beginTransaction({Frame::value("a", Value(10)), Frame::deletion("b"), Frame::value("c", Value(30))}));
    // Read after the transaction began, because the rollback must keep whatever the writes did to
    // the counters rather than return to the earlier values.
    const std::int64_t deletedBefore = ks.deletedEntries();
    const std::int64_t autoBefore = ks.autoIncrementValue();
    rec.take();
    ks.cancelTransaction();
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{"a", "b"}));
    EXPECT_EQ(ks.get("a")->value(), Value(1));
    EXPECT_EQ(ks.get("b")->value(), Value(2));
    // Rollback touches neither counter.
    EXPECT_EQ(ks.deletedEntries(), deletedBefore);
    EXPECT_EQ(ks.autoIncrementValue(), autoBefore);
    auto events = rec.take();
    // Collected by key because the order of rollback events is not fixed here. The map would hide
    // a repeated event, so the number of events is checked separately.
    std::map<Key, Value, KeyLess> byKey;
    for (const BoxEvent& e : events) {
        byKey[e.key] = e.value;
    }
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(byKey.at("a"), Value(1));
    EXPECT_EQ(byKey.at("b"), Value(2));
    EXPECT_TRUE(byKey.at("c").isNull());
}

// The writes go 0, 1, 2, so the second transaction first records 1 as displaced. Cancelling
// settles the oldest transaction, and its own displaced frame, 0, then replaces that 1 in the
// later one.
TEST(Transactions, FirstFailsSecondSucceedsOnOneKey) {
    Keystore ks;
    ks.insert(Frame::value("k", Value(0)), false, false);
    Recorder rec(ks);
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value(1))}));
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value(2))}));
    ks.cancelTransaction();  // the first append failed
    // The displaced frame passed to the later pending write: nothing changes now.
    EXPECT_EQ(ks.get("k")->value(), Value(2));
    EXPECT_EQ(ks.transactions().front().deleted.at("k")->value(), Value(0));
    ks.commitTransaction();
    EXPECT_EQ(ks.get("k")->value(), Value(2));
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"k", 1}, {"k", 2}}));  // the failure raised none
}

// The first cancel only hands the frame with 0 to the second transaction and sends no event. The
// second cancel puts it back and sends the single event for 0.
TEST(Transactions, HandedFrameIsRestoredWhenTheLaterWriteFailsToo) {
    Keystore ks;
    ks.insert(Frame::value("k", Value(0)), false, false);
    Recorder rec(ks);
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value(1))}));
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value(2))}));
    ks.cancelTransaction();
    ks.cancelTransaction();
    EXPECT_EQ(ks.get("k")->value(), Value(0));
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"k", 1}, {"k", 2}, {"k", 0}}));
}

TEST(Transactions, TwoPutsToANewKeyBothFailing) {
    Keystore ks;
    Recorder rec(ks);
    ASSERT_TRUE(ks.beginTransaction({Frame::value("n", Value(1))}));
    ASSERT_TRUE(ks.beginTransaction({Frame::value("n", Value(2))}));
    ks.cancelTransaction();
    EXPECT_EQ(ks.get("n")->value(), Value(2));
    // The second write had displaced the frame of the first. Once the first fails, that frame must
    // not be restored, and nothing came before it, so the record is dropped.
    EXPECT_FALSE(ks.transactions().front().hasDeleted("n"));  // its rollback deletes instead
    ks.cancelTransaction();
    EXPECT_FALSE(ks.containsKey("n"));
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"n", 1}, {"n", 2}, {"n", Value()}}));  // one deletion event
}

// After the first cancel the second transaction has no displaced frame left; committing it must
// still keep the key with 2.
TEST(Transactions, NewKeyFirstFailsSecondSucceeds) {
    Keystore ks;
    ASSERT_TRUE(ks.beginTransaction({Frame::value("n", Value(1))}));
    ASSERT_TRUE(ks.beginTransaction({Frame::value("n", Value(2))}));
    ks.cancelTransaction();
    ks.commitTransaction();
    EXPECT_EQ(ks.get("n")->value(), Value(2));
}

TEST(Transactions, PutThenPendingDeleteBothFailing) {
    Keystore ks;
    ks.insert(Frame::value("k", Value("before")), false, false);
    Recorder rec(ks);
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value("put"))}));
    ASSERT_TRUE(ks.beginTransaction({Frame::deletion("k")}));
    EXPECT_FALSE(ks.containsKey("k"));
    // The pending deletion had recorded the "put" frame as displaced. This cancel swaps it for
    // "before", so a later rollback cannot bring back the failed write.
    ks.cancelTransaction();
    EXPECT_FALSE(ks.containsKey("k"));  // the later delete stays visible
    ks.cancelTransaction();
    EXPECT_EQ(ks.get("k")->value(), Value("before"));
    EXPECT_EQ(rec.take(), (std::vector<BoxEvent>{{"k", "put"}, {"k", Value()}, {"k", "before"}}));
}

TEST(Transactions, DeleteThenPendingPutFirstFails) {
    // The deletion's displaced frame goes to the later put (which only added the key).
    Keystore ks;
    ks.insert(Frame::value("k", Value(0)), false, false);
    ASSERT_TRUE(ks.beginTransaction({Frame::deletion("k")}));
    ASSERT_TRUE(ks.beginTransaction({Frame::value("k", Value(1))}));
    // The key was already gone when the put began, so the put displaced nothing. The handover must
    // therefore also work for a transaction that merely lists the key as added.
    EXPECT_FALSE(ks.transactions().back().hasDeleted("k"));
    ks.cancelTransaction();
    EXPECT_EQ(ks.get("k")->value(), Value(1));
    // The deletion's transaction is gone, so the front one is now the put, holding the frame with
    // 0 that it received.
    EXPECT_EQ(ks.transactions().front().deleted.at("k")->value(), Value(0));
    ks.cancelTransaction();
    EXPECT_EQ(ks.get("k")->value(), Value(0));
}

// Within the batch "k" goes 0, 1, 2 and "n" is added and removed again. Each key is listed once in
// `added`, and frames made by the batch itself are not kept for restoring.
TEST(Transactions, SameKeyTwiceInOneTransaction) {
    Keystore ks;
    ks.insert(Frame::value("k", Value(0)), false, false);
    ASSERT_TRUE(ks.beginTransaction(
        {Frame::value("k", Value(1)), Frame::value("k", Value(2)), Frame::value("n", Value(1)), Frame::deletion("n")}));
    const KeyTransaction& t = ks.transactions().front();
    EXPECT_EQ(t.added, (std::vector<Key>{"k", "n"}));
    EXPECT_EQ(t.deleted.at("k")->value(), Value(0));  // what the key held before, not its own frame
    EXPECT_FALSE(t.hasDeleted("n"));
    ks.cancelTransaction();
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{"k"}));
    EXPECT_EQ(ks.get("k")->value(), Value(0));
}

// Batches of a few keys and of more than are scanned: a key repeated in the
// batch displaces the batch's own frame, and the keys a pending write added
// are found when a rollback asks for them.
TEST(Transactions, ManyKeysInOneTransaction) {
    for (const int n : {3, 40}) {
        Keystore ks;
        // Only key 0 exists beforehand, so it alone must come back after both writes fail.
        ks.insert(Frame::value(0, Value(-1)), false, false);
        std::vector<FramePtr> first;
        std::vector<FramePtr> second;
        for (int i = 0; i < n; ++i) {
            first.push_back(Frame::value(i, Value(i)));
            second.push_back(Frame::value(i, Value(1000 + i)));
        }
        // Writes key 0 a second time, giving n + 1 frames for n keys. This displaces the batch's
        // own frame, so `deleted` must still hold the one with -1.
        first.push_back(Frame::value(0, Value(100)));
        ASSERT_TRUE(ks.beginTransaction(first));
        const KeyTransaction& t = ks.transactions().front();
        EXPECT_EQ(t.added.size(), std::size_t(n)) << n;
        EXPECT_EQ(t.deleted.size(), 1u) << n;
        EXPECT_EQ(t.deleted.at(0)->value(), Value(-1)) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(t.hasAdded(i)) << n << ": " << i;
        }
        // n is one past the last key written, and the text "0" must not match the integer 0.
        EXPECT_FALSE(t.hasAdded(n)) << n;
        EXPECT_FALSE(t.hasAdded("0")) << n;
        // The second write of the keys stays when the first fails ...
        ASSERT_TRUE(ks.beginTransaction(second));
        ks.cancelTransaction();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(ks.get(i)->value(), Value(1000 + i)) << n << ": " << i;
        }
        // ... and when it fails too, only what was there before either is left.
        ks.cancelTransaction();
        EXPECT_EQ(keysOf(ks), (std::vector<Key>{0})) << n;
        EXPECT_EQ(ks.get(0)->value(), Value(-1)) << n;
    }
}

// A batch is refused as a whole, before its first frame is applied. The registry passed here lets
// values be checked as well as keys.
TEST(Transactions, RefusedKeysChangeNothing) {
    Keystore ks(BoxEventNotifier{}, &test::defaultRegistry());
    Recorder rec(ks);
    ks.insert(Frame::value("keep", Value(1)), false, false);
    // Each case lies just past a limit: 256 one-byte characters, -1, 2^32, and 86 characters of
    // three UTF-8 bytes each, which make 258 bytes where 85 would make 255. Deletions have their
    // keys checked too.
    const std::vector<std::pair<FramePtr, QString>> cases = {
        {Frame::value(QString(256, 'x'), Value(1)), "String keys need to be at most 255 bytes long in UTF-8"},
        {Frame::value(-1, Value(1)), "Integer keys need to be in the range 0 - 0xFFFFFFFF"},
        {Frame::value(std::int64_t(1) << 32, Value(1)), "Integer keys need to be in the range 0 - 0xFFFFFFFF"},
        {Frame::deletion(QString(86, QChar(0x4e2d))), "String keys need to be at most 255 bytes long in UTF-8"},
        {Frame::value("big", BigInt::parse(std::string(256, '9')).value()),
         "Cannot write big integer: its decimal text has 256 characters, at most 255 fit."},
    };
    for (const auto& [bad, message] : cases) {
        EXPECT_EQ(test::larderErrorOf([&] {
                      // The bad frame sits between two good ones, so applying frames before
                      // checking them all would add "fine", and carrying on past the bad one would
                      // remove "keep".
                      ks.beginTransaction({Frame::value("fine", Value(1)), bad, Frame::deletion("keep")});
                  }),
                  message);
    }
    EXPECT_EQ(keysOf(ks), (std::vector<Key>{"keep"}));
    EXPECT_TRUE(ks.transactions().empty());
    EXPECT_EQ(ks.deletedEntries(), 0);
    EXPECT_TRUE(rec.take().empty());
    // Without a registry only keys are checked.
    Keystore plain;
    EXPECT_EQ(test::larderErrorOf([&] { plain.beginTransaction({Frame::value(-5, Value())}); }),
              "Integer keys need to be in the range 0 - 0xFFFFFFFF");
    // The largest integer key and a text of exactly 255 bytes are still accepted.
    EXPECT_TRUE(plain.beginTransaction(
        {Frame::value(std::int64_t(0xFFFFFFFF), Value()), Frame::value(QString(255, 'x'), Value())}));
}

// A model of a box with pending writes that succeed or fail at random: after
// all settle, the index equals the effect of the successful writes alone, and
// the events, replayed, give the same index.
TEST(Transactions, RandomPendingWritesSettleToTheSuccessfulOnes) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        Keystore ks;
        // `committed` is the expected result, changed only by writes that succeed; `replayed` is
        // built from nothing but the starting entries and the events.
        std::map<Key, Value, KeyLess> committed;
        std::map<Key, Value, KeyLess> replayed;
        for (int i = 0; i < 4; ++i) {
            // Inserted without events, so both models are given these entries by hand. Written
            // values count up from 1 and cannot be confused with the starting 0 to -3.
            ks.insert(Frame::value(i, Value(-i)), false, false);
            committed[i] = Value(-i);
        }
        replayed = committed;
        auto sub = ks.watch().listen([&replayed](const BoxEvent& e) {
            // A null value can be read as a deletion because this test never writes null.
            if (e.value.isNull()) {
                replayed.erase(e.key);
            } else {
                replayed[e.key] = e.value;
            }
        });
        struct Write {
            std::vector<FramePtr> frames;
            bool ok;
        };
        std::deque<Write> pending;
        // The oldest pending append ends: its transaction commits or rolls back.
        const auto settleOldest = [&] {
            // A copy, since pop_front destroys the element while its frames are still needed
            // below.
            const Write w = pending.front();
            pending.pop_front();
            // A failed write leaves `committed` alone, whatever later writes to the same keys are
            // still pending.
            if (!w.ok) {
                ks.cancelTransaction();
                return;
            }
            ks.commitTransaction();
            for (const FramePtr& f : w.frames) {
                if (f->deleted()) {
                    committed.erase(f->key());
                } else {
                    committed[f->key()] = f->value();
                }
            }
        };
        int counter = 0;
        for (int step = 0; step < 30; ++step) {
            // With nothing pending a write is the only choice; otherwise about two steps in three
            // write and one settles, so several writes overlap.
            if (pending.empty() || rng() % 3 != 0) {
                // As the box writes: a putAll of distinct keys, or a deleteAll
                // of the keys that need a deletion when it starts (held by the
                // index, or touched by a pending write).
                std::vector<FramePtr> frames;
                const int n = 1 + int(rng() % 3);
                const bool deletion = rng() % 3 == 0;
                std::vector<int> used;
                for (int f = 0; f < n; ++f) {
                    // Keys run from 0 to 5 while 0 to 3 exist at the start, so both new and
                    // existing keys are hit, and often by overlapping writes.
                    const int key = int(rng() % 6);
                    if (deletion) {
                        // Looking at the index alone would not do. If a pending deletion hid the
                        // key and then failed, its rollback would bring the key back although this
                        // later deletion succeeded.
                        if (ks.needsDeletion(key)) {
                            frames.push_back(Frame::deletion(key));
                        }
                    } else if (std::find(used.begin(), used.end(), key) == used.end()) {
                        used.push_back(key);
                        frames.push_back(Frame::value(key, Value(++counter)));
                    }
                }
                // False means no transaction was opened, for instance for an empty batch. Queuing
                // it anyway would make a later settle act on the wrong transaction.
                if (ks.beginTransaction(frames)) {
                    // The outcome is drawn now but takes effect when the write becomes the oldest,
                    // matching the order in which the keystore settles its transactions.
                    pending.push_back({frames, rng() % 2 == 0});
                }
            } else {
                settleOldest();
            }
        }
        while (!pending.empty()) {
            settleOldest();
        }
        std::map<Key, Value, KeyLess> actual;
        for (const FramePtr& f : ks.frames()) {
            actual[f->key()] = f->value();
        }
        ASSERT_EQ(actual, committed) << "round " << round;
        // The events of the whole round are delivered here, in the order sent, so `replayed` is up
        // to date only after this call.
        tunora::test::drainEvents();
        ASSERT_EQ(replayed, committed) << "round " << round;
    }
}

}  // namespace
}  // namespace tunora::larder
