/*
 * Exercises coroutine tasks, change notifiers and broadcast streams on a Qt event loop. A typical
 * case starts some work, checks what holds before the loop turns, drains or runs the loop, and
 * then checks what arrived. Notifier listeners are called inside the notifying call itself,
 * whereas stream events are posted and reach their listeners only once the loop runs. Listeners
 * and coroutines record into locals held by reference, so those locals must outlive whatever still
 * calls back into them.
 */
#include "platform/async/notifier.h"
#include "platform/async/stream.h"
#include "platform/async/task.h"

#include "support/event_loop.h"
#include "support/log_capture.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace tunora {
namespace {

using namespace std::chrono_literals;

class Emitter : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  Q_SIGNALS:
    void fired(int value, const QString& text);
};

TEST(Async, DelayResumesFromTheLoop) {
    bool resumed = false;
    // The flag is passed as a parameter and not captured. A coroutine frame keeps its parameters,
    // but captures live in the closure, which here is a temporary destroyed before the delay ends.
    auto task = [](bool& flag) -> Task<> {
        co_await delay(20ms);
        flag = true;
    }(resumed);
    // Holds however far the body has run, because the flag is set only after the delay and the
    // loop has not turned yet.
    EXPECT_FALSE(resumed);
    test::run(std::move(task));
    EXPECT_TRUE(resumed);
}

TEST(Async, DetachKeepsRunningAndLogsFailures) {
    int steps = 0;
    auto work = [](int& counter) -> Task<> {
        co_await delay(5ms);
        ++counter;
        throw std::runtime_error("boom");
    };
    test::LogCapture log("platform.async");
    // The second argument names the work in the log: "test work" becomes the start of "test work
    // failed: boom".
    detach(work(steps), "test work");
    // The increment and the throw happen in one resumption with no suspension between them, so
    // once the loop sees 1 the exception has been thrown too.
    EXPECT_TRUE(test::runUntil([&] { return steps == 1; }));
    test::drainEvents();  // the failure was caught inside; nothing escaped
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("test work failed: boom")});
}

TEST(Async, NextSignalResumesOnceForABurst) {
    Emitter emitter;
    int resumptions = 0;
    std::optional<std::tuple<int, QString>> got;
    // Nothing runs this task before the signals are emitted, so the test relies on a task running
    // up to its first co_await as soon as it is called.
    auto waiter = [](Emitter* e, int& count,
                     std::optional<std::tuple<int, QString>>& out) -> Task<> {
        out = co_await nextSignal(e, &Emitter::fired);
        ++count;
    }(&emitter, resumptions, got);
    // The loop does not turn between the three emissions. The first ends the wait and supplies the
    // result, (1, "a"); the other two must neither resume the coroutine again nor overwrite it.
    Q_EMIT emitter.fired(1, QStringLiteral("a"));
    Q_EMIT emitter.fired(2, QStringLiteral("b"));
    Q_EMIT emitter.fired(3, QStringLiteral("c"));
    test::drainEvents();
    EXPECT_EQ(resumptions, 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<0>(*got), 1);
    EXPECT_EQ(std::get<1>(*got), QStringLiteral("a"));
}

TEST(Async, NextSignalEndsOnTimeOutOrWhenTheSenderDies) {
    auto emitter = new Emitter;
    auto waitFor = [](Emitter* e, std::chrono::milliseconds t) -> Task<bool> {
        auto got = co_await nextSignal(e, &Emitter::fired, t);
        co_return got.has_value();
    };
    // Nobody emits, so the 10 ms run out and the optional comes back empty.
    EXPECT_FALSE(test::run(waitFor(emitter, 10ms)));

    bool finished = false;
    // This wait has no time limit, so only the death of the sender can end it, again with an empty
    // optional.
    auto pending = [](Emitter* e, bool& done) -> Task<> {
        auto got = co_await nextSignal(e, &Emitter::fired);
        EXPECT_FALSE(got);
        done = true;
    }(emitter, finished);
    // Deleting from a timer makes the sender die while the coroutine is already suspended on it.
    QTimer::singleShot(5ms, [emitter] { delete emitter; });
    EXPECT_TRUE(test::runUntil([&] { return finished; }));
}

TEST(ChangeNotifier, ListenersAddedOrRemovedDuringANotification) {
    ChangeNotifier notifier;
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which captures it by reference; the real token is
    // filled in below, before anything is notified.
    ChangeNotifier::Token second = 0;
    notifier.addListener([&] {
        calls.push_back("first");
        // Both changes happen while the notifier is going through its listeners. One removed
        // before its turn must not be called, and one added now must wait for the next
        // notification, so neither "second" nor "late" shows up.
        notifier.removeListener(second);
        notifier.addListener([&] { calls.push_back("late"); });
    });
    second = notifier.addListener([&] { calls.push_back("second"); });
    // A throwing listener must not keep the next one from being called, nor may its exception
    // leave notifyListeners().
    notifier.addListener([&] { throw std::runtime_error("listener failure"); });
    notifier.addListener([&] { calls.push_back("after throw"); });

    notifier.notifyListeners();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "after throw"}));
}

TEST(ChangeNotifier, ValueNotifierTellsOnlyChanges) {
    ValueNotifier<int> n(0);
    int told = 0;
    n.addListener([&] { ++told; });
    // Equal to the initial value, so nobody is told. Of the three calls only the change from 0 to
    // 5 counts.
    n.setValue(0);
    n.setValue(5);
    n.setValue(5);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(n.value(), 5);
}

// The count follows every way a listener comes and goes, removal in the
// middle of a notification included; unknown and repeated removals change
// nothing.
TEST(ChangeNotifier, CountsTheListenersNotYetRemoved) {
    ValueNotifier<int> notifier(0);
    EXPECT_EQ(notifier.listenerCount(), 0u);
    const ChangeNotifier::Token first = notifier.addListener([] {});
    const ChangeNotifier::Token second = notifier.addListener([] {});
    ChangeNotifier::Token third = 0;
    third = notifier.addListener([&] { notifier.removeListener(third); });
    EXPECT_EQ(notifier.listenerCount(), 3u);
    notifier.removeListener(second);
    notifier.removeListener(second);
    notifier.removeListener(999);
    EXPECT_EQ(notifier.listenerCount(), 2u);
    std::size_t countWhileTold = 0;
    // Added last, so it is told after the third listener has removed itself: two were left, this
    // one makes three, and the removal brings the count back to 2.
    notifier.addListener([&] { countWhileTold = notifier.listenerCount(); });
    notifier.setValue(1);
    EXPECT_EQ(countWhileTold, 2u) << "the listener that removed itself still counted";
    notifier.removeListener(first);
    EXPECT_EQ(notifier.listenerCount(), 1u);
    EXPECT_TRUE(notifier.hasListeners());
}

TEST(Stream, DeliversLaterInOrderToSubscribersPresentWhenSent) {
    BroadcastStream<int> stream;
    std::vector<std::string> log;
    Subscription early = stream.listen([&](int v) { log.push_back("early " + std::to_string(v)); });
    stream.add(1);
    Subscription late = stream.listen([&](int v) { log.push_back("late " + std::to_string(v)); });
    // Who receives an event is settled when it is added: "late" joined after 1 was sent, so it
    // gets only 2, although both are delivered in the same drain.
    stream.add(2);
    EXPECT_TRUE(log.empty());  // asynchronous
    test::drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"early 1", "early 2", "late 2"}));

    log.clear();
    stream.add(3);
    early.cancel();  // cancelled before delivery: not told
    test::drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"late 3"}));
}

TEST(Stream, OrderHoldsAcrossStreamsAndSubscriptionsEndWithTheirOwner) {
    BroadcastStream<int> a;
    BroadcastStream<int> b;
    std::vector<int> seen;
    auto subA = a.listen([&](int v) { seen.push_back(v); });
    {
        auto subB = b.listen([&](int v) { seen.push_back(v); });
        // The adds alternate between two streams, and delivery must follow the order of the calls,
        // 1, 2, 3, not finish one stream before the other.
        a.add(1);
        b.add(2);
        a.add(3);
        test::drainEvents();
        b.add(99);  // subB dies before delivery
    }
    test::drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(b.hasListener());
}

TEST(Stream, CloseEndsSubscribersAfterPendingEvents) {
    BroadcastStream<int> stream;
    std::vector<std::string> log;
    auto sub = stream.listen([&](int v) { log.push_back(std::to_string(v)); },
                             [&] { log.push_back("done"); });
    stream.add(1);
    stream.close();
    EXPECT_THROW(stream.add(2), ProgramError);
    // Subscribing to a closed stream is allowed: the listener gets no events, only its done call,
    // which also comes through the loop.
    auto late = stream.listen([&](int) { log.push_back("late event"); },
                              [&] { log.push_back("late done"); });
    test::drainEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "done", "late done"}));
}

TEST(Stream, AddAllDeliversItsEventsAsAddsInTurnWouldInOneCallOfTheLoop) {
    BroadcastStream<int> stream;
    BroadcastStream<int> other;
    std::vector<std::string> log;
    // Posted calls of the loop that reach the application object.
    int calls = 0;
    // Counting these events shows how many times the streams posted to the loop, which the log
    // alone cannot tell.
    test::EventCounter counter(QCoreApplication::instance(), QEvent::MetaCall, &calls);
    Subscription first = stream.listen([&](int v) {
        log.push_back("first " + std::to_string(v));
        if (v == 2) {
            other.add(-v);  // posted after the batch: lands after all of it
        }
    });
    Subscription second;
    // Assigned separately from its declaration because the listener refers to the subscription it
    // cancels.
    second = stream.listen([&](int v) {
        log.push_back("second " + std::to_string(v));
        second.cancel();  // told nothing more of the batch
    });
    Subscription others = other.listen([&](int v) { log.push_back("other " + std::to_string(v)); });
    stream.addAll({1, 2, 3});
    // An empty batch must post nothing; otherwise the count below would be 3.
    stream.addAll({});
    // Subscribed after the batch was sent, so none of it arrives here even though delivery is
    // still to come.
    Subscription late = stream.listen([&](int v) { log.push_back("late " + std::to_string(v)); });
    EXPECT_TRUE(log.empty());  // asynchronous
    test::drainEvents();
    EXPECT_EQ(log,
              (std::vector<std::string>{"first 1", "second 1", "first 2", "first 3", "other -2"}));
    EXPECT_EQ(calls, 2);  // the batch, then the event its listener sent

    ValueStream<int> values;
    values.addAll({4, 5});
    EXPECT_EQ(values.value(), 5);
    values.close();
    EXPECT_THROW(values.addAll({6}), ProgramError);
}

TEST(Stream, ValueStreamReplaysItsLatestValueToALateListener) {
    ValueStream<QString> stream;
    stream.add(QStringLiteral("one"));
    stream.add(QStringLiteral("two"));
    std::vector<QString> seen;
    // Only the latest value is replayed, so "one" is lost, and "two" must arrive ahead of the
    // "three" added afterwards.
    auto sub = stream.listen([&](const QString& v) { seen.push_back(v); });
    stream.add(QStringLiteral("three"));
    test::drainEvents();
    EXPECT_EQ(seen, (std::vector<QString>{"two", "three"}));
    EXPECT_EQ(stream.value(), QStringLiteral("three"));
    // A value stream that was never given a value has none to return, and asking for it throws.
    EXPECT_THROW(ValueStream<int>().value(), ProgramError);
}

TEST(Stream, ValueStreamKeepsAndReplaysThroughItsBase) {
    ValueStream<int> stream;
    // Code holding only the base type must get the same behaviour: an add through it is stored,
    // and a listen through it replays.
    BroadcastStream<int>& base = stream;
    base.add(7);
    EXPECT_EQ(stream.value(), 7);
    std::vector<int> seen;
    auto sub = base.listen([&](int v) { seen.push_back(v); });
    test::drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{7}));
    // A plain broadcast stream keeps nothing for a late subscriber.
    BroadcastStream<int> plain;
    plain.add(1);
    std::vector<int> late;
    auto lateSub = plain.listen([&](int v) { late.push_back(v); });
    test::drainEvents();
    EXPECT_TRUE(late.empty());
}

// Only live subscriptions count: a cancelled, destroyed or moved-from one
// does not, nor one taken after close(); a moved one counts once.
TEST(Stream, CountsTheLiveSubscriptions) {
    BroadcastStream<int> stream;
    // A copy is another handle to the same stream, so it sees the subscriptions made through the
    // original.
    const BroadcastStream<int> handle = stream;
    Subscription a = stream.listen([](int) {});
    Subscription b = stream.listen([](int) {});
    EXPECT_EQ(handle.listenerCount(), 2u);
    Subscription moved = std::move(a);
    EXPECT_EQ(stream.listenerCount(), 2u);
    moved.cancel();
    moved.cancel();
    EXPECT_EQ(stream.listenerCount(), 1u);
    {
        Subscription scoped = stream.listen([](int) {});
        EXPECT_EQ(stream.listenerCount(), 2u);
    }
    EXPECT_EQ(stream.listenerCount(), 1u);
    // A subscriber that cancels itself while an event is delivered.
    Subscription self;
    self = stream.listen([&](int) { self.cancel(); });
    stream.add(1);
    // The event is still pending, so the listener has not cancelled itself yet: b and self make 2.
    // After the drain only b is left.
    EXPECT_EQ(stream.listenerCount(), 2u);
    test::drainEvents();
    EXPECT_EQ(stream.listenerCount(), 1u);
    stream.close();
    EXPECT_EQ(stream.listenerCount(), 0u);
    Subscription late = stream.listen([](int) {});
    EXPECT_EQ(stream.listenerCount(), 0u);
    test::drainEvents();
    // combineLatest holds one subscription on each source while its output lives.
    ValueStream<int> left(1);
    ValueStream<int> right(2);
    {
        auto sum = combineLatest(left, right, [](int x, int y) { return x + y; });
        EXPECT_EQ(left.listenerCount(), 1u);
        EXPECT_EQ(right.listenerCount(), 1u);
        test::drainEvents();
    }
    EXPECT_EQ(left.listenerCount(), 0u);
    EXPECT_EQ(right.listenerCount(), 0u);
}

TEST(Stream, CombineLatestWaitsForBothThenFollowsEither) {
    // Starts without a value, so the combination has nothing to send until the first add. Then 5
    // gives "5/100", and the new duration gives "5/200" with the position remembered.
    ValueStream<int> position;
    ValueStream<int> duration(100);
    auto combined = combineLatest(position, duration, [](int p, int d) {
        return std::to_string(p) + "/" + std::to_string(d);
    });
    std::vector<std::string> seen;
    auto sub = combined.listen([&](const std::string& v) { seen.push_back(v); });
    test::drainEvents();
    EXPECT_TRUE(seen.empty());
    position.add(5);
    test::drainEvents();
    duration.add(200);
    test::drainEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"5/100", "5/200"}));
}

}  // namespace
}  // namespace tunora

#include "async_test.moc"
