// Box operations on real files: reads from memory, the write path with its
// order and rollbacks, clear with writes around it, close, the compaction
// rule, and the listenable over a box.
#include "store_util.h"
#include "test_util.h"

#include "larder/util/next_turn.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace tunora::larder {
namespace {

using test::TempStore;
using tunora::test::drainEvents;

std::int64_t sizeOf(const QString& path) { return QFileInfo(path).size(); }

// The events of a box, as they arrive.
struct EventLog {
    explicit EventLog(Box& box)
        : subscription(box.watch().listen([this](const BoxEvent& e) { events.push_back(e); })) {}
    std::vector<BoxEvent> take() {
        drainEvents();
        return std::exchange(events, {});
    }
    std::vector<BoxEvent> events;
    Subscription subscription;
};

TEST(BoxReads, AnswerFromMemory) {
    TempStore store;
    auto box = store.open("reads");
    test::run(box->putAll({{"b", 2}, {10, "ten"}, {"nothing", Value()}, {2, List{1}}, {"B", true}}));
    EXPECT_EQ(box->get("b"), Value(2));
    EXPECT_EQ(box->get("absent", "fallback"), Value("fallback"));
    EXPECT_TRUE(box->get("nothing", "fallback").isNull());  // stored null is not absent
    EXPECT_TRUE(box->containsKey("nothing"));
    EXPECT_FALSE(box->containsKey("absent"));
    EXPECT_EQ(box->length(), 5);
    EXPECT_TRUE(box->isNotEmpty());
    EXPECT_EQ(box->keys().toVector(), (std::vector<Key>{2, 10, "B", "b", "nothing"}));
    std::vector<Value> values;
    for (const Value& v : box->values()) {
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<Value>{List{1}, "ten", true, 2, Value()}));
    // The very objects given are handed out.
    Map record{{"title", "Song"}};
    test::run(box->put("record", record));
    EXPECT_TRUE(identical(box->get("record"), Value(record)));
    EXPECT_TRUE(identical(box->toMap().at("record"), Value(record)));
    test::run(box->close());
}

TEST(BoxWrites, AWriteIsSeenAtOnceAndCompletesWhenItsAppendHas) {
    TempStore store;
    auto box = store.open("writes");
    EventLog log(*box);
    Task<> write = box->put("k", "v");
    EXPECT_EQ(box->get("k"), Value("v"));
    EXPECT_FALSE(write.isReady());  // the append runs from the event loop
    EXPECT_EQ(sizeOf(store.boxFile("writes")), 0);
    test::run(std::move(write));
    EXPECT_GT(sizeOf(store.boxFile("writes")), 0);
    EXPECT_EQ(log.take(), (std::vector<BoxEvent>{{"k", "v"}}));
    test::run(box->close());
}

// Writes awaited one after another: a listener has seen each write's change
// by the time that write ends, as when every append takes a pass of its own;
// with no listener the appends may follow one another within one pass.
Task<> putEach(std::shared_ptr<Box> box, int count, const std::vector<BoxEvent>* seen, std::vector<int>* seenAtEnd) {
    for (int i = 0; i < count; ++i) {
        Task<> put = box->put(i, Value(i));
        co_await std::move(put);
        seenAtEnd->push_back(int(seen->size()));
    }
}

TEST(BoxWrites, AwaitedWritesEndAfterTheirListenersSawThem) {
    const std::chrono::microseconds before = ChainedTurn::setBudget(std::chrono::hours(1));
    for (bool listening : {true, false}) {
        TempStore store;
        auto box = store.open("awaited");
        std::vector<BoxEvent> seen;
        Subscription subscription;
        if (listening) {
            subscription = box->watch().listen([&](const BoxEvent& e) { seen.push_back(e); });
        }
        std::vector<int> seenAtEnd;
        test::run(putEach(box, 20, &seen, &seenAtEnd));
        if (listening) {
            for (int i = 0; i < 20; ++i) {
                EXPECT_EQ(seenAtEnd[std::size_t(i)], i + 1) << i;
            }
        }
        drainEvents();
        EXPECT_EQ(seen.size(), listening ? 20u : 0u);
        EXPECT_EQ(box->length(), 20);
        test::run(box->close());
    }
    ChainedTurn::setBudget(before);
}

TEST(BoxWrites, WritesThatChangeNothingAppendNothing) {
    TempStore store;
    auto box = store.open("noop");
    test::run(box->put("a", 1));
    const std::int64_t size = sizeOf(store.boxFile("noop"));
    Task<> none = box->putAll({});
    Task<> absent = box->deleteAll({"x", "y"});
    Task<> removeAbsent = box->remove("x");
    EXPECT_TRUE(none.isReady());
    EXPECT_TRUE(absent.isReady());
    EXPECT_TRUE(removeAbsent.isReady());
    drainEvents();
    EXPECT_EQ(sizeOf(store.boxFile("noop")), size);
    test::run(box->close());
}

// A batch of a thousand records, its rollback and a clear each tell a
// listener every change, in order, through one call posted to the loop: one
// posted call per change held the loop for tens of milliseconds.
TEST(BoxWrites, ABatchItsRollbackAndAClearTellTheirChangesInOnePostedCall) {
    TempStore store;
    auto box = store.open("batch");
    test::run(box->put("before", "before"));
    EventLog log(*box);
    larder::BoxEntries entries;
    std::vector<BoxEvent> written;
    for (int i = 0; i < 1000; ++i) {
        entries.emplace_back(i, Value(i));
        written.push_back({i, i});
    }
    const auto postedCalls = [](const std::function<void()>& step) {
        int calls = 0;
        tunora::test::EventCounter counter(QCoreApplication::instance(), QEvent::MetaCall, &calls);
        step();
        drainEvents();
        return calls;
    };
    std::vector<BoxEvent> events;
    EXPECT_EQ(postedCalls([&] {
                  test::run(box->putAll(entries));
                  events = log.take();
              }),
              1);
    EXPECT_EQ(events, written);

    // A batch whose append fails: its changes, then their undoing.
    larder::BoxEntries failing{{"before", QString(1000, QChar(u'x'))}, {"new", 1}};
    {
        test::FileSizeCap cap;
        cap.set(sizeOf(store.boxFile("batch")));
        EXPECT_EQ(postedCalls([&] { EXPECT_FALSE(test::failureOf(box->putAll(failing)).isEmpty()); }), 2);
    }
    EXPECT_EQ(log.take(),
              (std::vector<BoxEvent>{
                  {"before", QString(1000, QChar(u'x'))}, {"new", 1}, {"before", "before"}, {"new", Value()}}));

    EXPECT_EQ(postedCalls([&] { EXPECT_EQ(test::run(box->clear()), 1001); }), 1);
    const std::vector<BoxEvent> cleared = log.take();
    ASSERT_EQ(cleared.size(), 1001u);
    EXPECT_EQ(cleared.front(), (BoxEvent{0, Value()}));  // in key order: integers first
    EXPECT_EQ(cleared.back(), (BoxEvent{"before", Value()}));
    test::run(box->close());
}

TEST(BoxWrites, ADeleteAllListingAKeyTwiceWritesTwoFramesAndOneEvent) {
    TempStore store;
    auto box = store.open("twice");
    test::run(box->put("a", 1));
    const std::int64_t size = sizeOf(store.boxFile("twice"));
    EventLog log(*box);
    test::run(box->deleteAll({"a", "a"}));
    EXPECT_EQ(log.take(), (std::vector<BoxEvent>{{"a", Value()}}));
    EXPECT_EQ(sizeOf(store.boxFile("twice")) - size, 2 * test::encodeFrame(*Frame::deletion("a")).size());
    EXPECT_FALSE(box->containsKey("a"));
    test::run(box->close());
}

TEST(BoxWrites, AddTakesTheNextIntegerKey) {
    TempStore store;
    auto box = store.open("add");
    EXPECT_EQ(test::run(box->add("first")), 0);
    EXPECT_EQ(test::run(box->add("second")), 1);
    test::run(box->put(7, "seven"));
    test::run(box->put("text", "keys do not count"));
    box = store.reopen(box);
    EXPECT_EQ(test::run(box->addAll({"a", "b"})), (std::vector<std::int64_t>{8, 9}));
    {
        // A failed add has taken its key: the next add takes the following one.
        test::FileSizeCap cap;
        cap.set(sizeOf(store.boxFile("add")));
        EXPECT_NE(test::failureOf(test::ignoreResult(box->add("lost"))), QString());
    }
    EXPECT_FALSE(box->containsKey(10));
    EXPECT_EQ(test::run(box->add("after")), 11);
    test::run(box->close());
}

TEST(BoxWrites, UnstorableKeysAreRefusedBeforeAnythingChanges) {
    TempStore store;
    auto box = store.open("keys");
    test::run(box->put("a", 1));
    const std::int64_t size = sizeOf(store.boxFile("keys"));
    EXPECT_EQ(test::failureOf(box->put(QString(256, QChar(u'k')), 1)),
              "String keys need to be at most 255 bytes long in UTF-8");
    EXPECT_EQ(test::failureOf(box->putAll({{"b", 2}, {std::int64_t(1) << 32, 3}})),
              "Integer keys need to be in the range 0 - 0xFFFFFFFF");
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"a", 1}}));
    EXPECT_EQ(sizeOf(store.boxFile("keys")), size);
    test::run(box->close());
}

TEST(BoxWrites, UnstorableValuesAreRefusedBeforeAnythingChanges) {
    TempStore store;
    auto box = store.open("values");
    test::run(box->put("a", 1));
    const std::int64_t size = sizeOf(store.boxFile("values"));
    const QString lone(QChar(0xD800));
    const Value deep = Map{{"fine", List{1, 2}}, {"deep", List{Map{{"text", lone}}}}};
    EXPECT_EQ(test::failureOf(box->put("b", deep)),
              "Cannot write text with an unpaired surrogate: it has no UTF-8 form.");
    // The bad value is the batch's last: the frames before it do not land.
    EXPECT_EQ(test::failureOf(box->putAll({{"c", 3}, {"a", 4}, {"d", Map{{lone, 5}}}})),
              "Cannot write text with an unpaired surrogate: it has no UTF-8 form.");
    EXPECT_EQ(test::failureOf(test::ignoreResult(box->addAll({"e", List(ElementKind::Text, {"f", lone})}))),
              "Cannot write text with an unpaired surrogate: it has no UTF-8 form.");
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"a", 1}}));
    EXPECT_EQ(sizeOf(store.boxFile("values")), size);
    test::run(box->put("b", 2));
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"a", 1}, {"b", 2}}));
    test::run(box->close());
}

// A delete issued while an earlier deletion of its key is still pending is
// written too: when the earlier one fails, the later one still removes the key.
TEST(BoxWrites, ADeleteBehindAPendingDeleteStandsWhenThatOneFails) {
    TempStore store;
    auto box = store.open("deletes");
    BoxEntries entries{{"a", 1}};
    std::vector<Key> many{"a"};
    for (int k = 0; k < 50; ++k) {
        entries.emplace_back(k, k);
        many.push_back(k);
    }
    test::run(box->putAll(entries));
    {
        test::FileSizeCap cap;
        cap.set(QFileInfo(store.boxFile("deletes")).size() + 20);  // room for one deletion frame
        Task<> first = box->deleteAll(many);
        Task<> second = box->remove("a");
        EXPECT_FALSE(test::failureOf(std::move(first)).isEmpty());
        EXPECT_EQ(test::failureOf(std::move(second)), QString());
    }
    EXPECT_FALSE(box->containsKey("a"));
    EXPECT_EQ(box->length(), 50);
    box = store.reopen(box);
    EXPECT_FALSE(box->containsKey("a"));
    EXPECT_EQ(box->length(), 50);
    test::run(box->close());
}

// Several writes pending at once: their tasks complete in the order they
// started, also when one of them fails or waits for the compaction it
// triggered, and a failed append disturbs none of the others.
TEST(BoxWrites, PendingWritesCompleteInTheOrderTheyStarted) {
    TempStore store;
    auto box = store.open("order");
    test::putSuperseded(*box, 100, 60);
    std::vector<int> completed;
    std::vector<QString> failures(6);
    auto track = [&](int index, Task<> write) -> Task<> {
        try {
            co_await std::move(write);
        } catch (const std::exception& e) {
            failures[std::size_t(index)] = QString::fromUtf8(e.what());
        }
        completed.push_back(index);
    };
    test::FileSizeCap cap;
    cap.set(sizeOf(store.boxFile("order")) + 400);
    std::vector<Task<>> writes;
    writes.push_back(track(0, box->put(60, "triggers the compaction")));  // 61 superseded of 100
    writes.push_back(track(1, box->put("a", "small")));
    writes.push_back(track(2, box->put("huge", QString(5000, QChar(u'h')))));  // past the cap
    writes.push_back(track(3, box->put("b", "small")));
    writes.push_back(track(4, box->remove(1)));
    writes.push_back(track(5, box->put("a", "again")));
    EXPECT_EQ(box->get("huge"), Value(QString(5000, QChar(u'h'))));
    for (Task<>& w : writes) {
        test::run(std::move(w));
    }
    cap.lift();
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    for (std::size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].isEmpty(), i != 2) << i << ": " << failures[i].toStdString();
    }
    EXPECT_FALSE(box->containsKey("huge"));
    EXPECT_EQ(box->get("a"), Value("again"));
    EXPECT_EQ(box->get("b"), Value("small"));
    EXPECT_FALSE(box->containsKey(1));
    const BoxMap expected = test::entriesOf(*box);
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), expected);
    test::run(box->close());
}

TEST(BoxClear, WaitsForEarlierWritesAndSparesLaterOnes) {
    TempStore store;
    auto box = store.open("clear");
    test::run(box->putAll({{"old", 1}, {5, "five"}}));
    EventLog log(*box);
    Task<> before = box->put("before", 2);
    Task<qsizetype> clearing = box->clear();
    Task<> after = box->put("after", 3);
    Task<std::int64_t> added = box->add("added");
    test::run(std::move(before));
    EXPECT_EQ(test::run(std::move(clearing)), 3);
    test::run(std::move(after));
    const std::int64_t key = test::run(std::move(added));
    EXPECT_EQ(key, 6);  // taken before the clear ended: the counter went on
    const BoxMap expected{{key, "added"}, {"after", 3}};
    EXPECT_EQ(test::entriesOf(*box), expected);
    const std::vector<BoxEvent> events = log.take();
    const std::vector<BoxEvent> wanted{{"before", 2}, {"after", 3},        {key, "added"},
                                       {5, Value()},  {"before", Value()}, {"old", Value()}};
    EXPECT_EQ(events, wanted);
    EXPECT_EQ(test::run(box->add("next")), 7);
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{key, "added"}, {7, "next"}, {"after", 3}}));
    test::run(box->close());
}

// A write started after a clear that displaced a record the clear removes,
// and whose append then fails, must not bring that record back.
TEST(BoxClear, ARollbackAfterAClearNeverBringsBackAClearedRecord) {
    TempStore store;
    auto box = store.open("clear");
    test::run(box->putAll({{"a", 1}, {"b", 2}}));
    {
        test::FileSizeCap cap;
        cap.set(sizeOf(store.boxFile("clear")));
        Task<qsizetype> clearing = box->clear();
        Task<> failing = box->put("a", QString(1000, QChar(u'x')));
        Task<> deleting = box->remove("b");
        // Both keys already hold the later writes' changes: nothing is left to remove.
        EXPECT_EQ(test::run(std::move(clearing)), 0);
        EXPECT_FALSE(test::failureOf(std::move(failing)).isEmpty());
        test::run(std::move(deleting));
    }
    EXPECT_EQ(test::entriesOf(*box), BoxMap{});
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), BoxMap{});
    test::run(box->close());
}

TEST(BoxClose, AClosedBoxRefusesEverything) {
    TempStore store;
    auto box = store.open("closed");
    test::run(box->put("a", 1));
    auto listenable = box->listenable();
    bool ended = false;
    auto subscription = box->watch().listen([](const BoxEvent&) {}, [&] { ended = true; });
    test::run(box->close());
    test::run(box->close());  // closing twice does nothing
    drainEvents();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(store.larder().isBoxOpen(QStringLiteral("closed")));
    EXPECT_FALSE(fileExists(store.file("closed.lock")));
    const QString closed = QStringLiteral("Box has already been closed.");
    EXPECT_EQ(test::larderErrorOf([&] { box->get("a"); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { box->containsKey("a"); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { box->length(); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { box->keys(); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { box->values(); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { box->watch(); }), closed);
    EXPECT_EQ(test::larderErrorOf([&] { listenable->addListener([] {}); }), closed);
    EXPECT_EQ(test::failureOf(box->put("b", 2)), closed);
    EXPECT_EQ(test::failureOf(box->remove("a")), closed);
    EXPECT_EQ(test::failureOf(box->compact()), closed);
    EXPECT_EQ(test::failureOf(test::ignoreResult(box->clear())), closed);
}

// A write that ends while its box is closing does not compact: its append
// has succeeded, and so does its task.
TEST(BoxClose, AWriteEndingDuringTheCloseSucceedsWithoutCompacting) {
    TempStore store;
    auto box = store.open("closing");
    test::putSuperseded(*box, 100, 60);
    Task<> write = box->put(60, "would trigger a compaction");
    Task<> closing = box->close();
    EXPECT_EQ(test::failureOf(std::move(write)), QString());
    test::run(std::move(closing));
    auto again = store.open("closing");
    EXPECT_EQ(again->get(60), Value("would trigger a compaction"));
    EXPECT_EQ(test::implOf(again).keystore().deletedEntries(), 61);
    test::run(again->close());
}

TEST(BoxCompactionStrategy, MoreThanSixtySupersededAndMoreThanFifteenPercent) {
    struct Row {
        qsizetype entries;
        std::int64_t deleted;
        bool compact;
    };
    const Row rows[] = {{406, 61, true}, {407, 61, false}, {0, 61, true}, {0, 60, false}, {10, 60, false}};
    for (const Row& row : rows) {
        EXPECT_EQ(BoxBaseImpl::defaultCompactionStrategy(row.entries, row.deleted), row.compact)
            << row.entries << " entries, " << row.deleted << " superseded";
    }
}

TEST(BoxListenable, CallsBackAfterChangesOfItsKeys) {
    TempStore store;
    auto box = store.open("settings");
    auto folder = box->listenable(std::vector<Key>{"APP_FOLDER"});
    auto every = box->listenable();
    EXPECT_EQ(folder->valueAs<Box>(), box);
    int folderCalls = 0;
    int everyCalls = 0;
    folder->addListener([&] { ++folderCalls; });
    every->addListener([&] { ++everyCalls; });
    test::run(box->put("LANGUAGE", "en-IN"));
    drainEvents();
    EXPECT_EQ(folderCalls, 0);
    test::run(box->putAll({{"APP_FOLDER", "/music"}, {"THEME", "dark"}, {"APP_FOLDER", "/music"}}));
    drainEvents();
    EXPECT_EQ(folderCalls, 2);
    EXPECT_EQ(everyCalls, 4);
    test::run(box->close());
}

}  // namespace
}  // namespace tunora::larder
