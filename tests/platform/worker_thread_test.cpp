/*
 * Runs work on a second thread and checks that its end reaches a coroutine on the thread that
 * turns the event loop. A WorkerThread takes a callable, finished() gives a Task for its end, and
 * test::run() turns the loop until that task is done. A Gate holds the work back where the test
 * must act first. Results pass through locals captured by reference, which the tests read once the
 * work has ended.
 */
#include "platform/async/worker_thread.h"

#include "support/event_loop.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tunora {
namespace {

using namespace std::chrono_literals;

// A gate the work waits at until the test opens it.
struct Gate {
    std::promise<void> opened;
    // Must stay declared after opened, whose future it takes while the Gate is built. A Gate opens
    // once: a second set_value() throws.
    std::shared_future<void> waitedOn = opened.get_future().share();
    void open() { opened.set_value(); }
    void pass() const { waitedOn.wait(); }
};

TEST(WorkerThread, TheLoopTurnsWhileTheWorkBlocksAndTheEndResumesOnTheLoopsThread) {
    Gate gate;
    std::atomic<bool> worked{false};
    std::thread::id workedOn;
    WorkerThread worker([&] {
        workedOn = std::this_thread::get_id();
        gate.pass();
        worked = true;
    });

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Equality, because a later tick would open the gate again. The work cannot end before the
        // third timeout, so a loop blocked by the worker would hang here.
        if (++ticks == 3) {
            gate.open();
        }
    });
    ticker.start(1ms);

    std::thread::id resumedOn;
    bool sawTheWork = false;
    test::run(
        [](WorkerThread& w, std::thread::id& on, bool& saw, std::atomic<bool>& done) -> Task<> {
            Task<> finished = w.finished();
            co_await std::move(finished);
            on = std::this_thread::get_id();
            saw = done;
        }(worker, resumedOn, sawTheWork, worked));

    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(sawTheWork);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_NE(workedOn, std::this_thread::get_id());
}

TEST(WorkerThread, TheWorksExceptionIsRethrownByFinished) {
    WorkerThread worker([] { throw std::runtime_error("disk gone"); });
    Task<> finished = worker.finished();
    try {
        test::run(std::move(finished));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
}

TEST(WorkerThread, JoinAndTheDestructorWaitForTheWorkAndAWaiterOutlivingTheHandleStillEnds) {
    std::atomic<int> ended{0};
    {
        WorkerThread worker([&] {
            std::this_thread::sleep_for(20ms);
            ++ended;
        });
        worker.join();
        EXPECT_EQ(ended, 1);
        // Joined before its end was told on the loop: finished() still ends.
        test::run(worker.finished());
    }

    int resumed = 0;
    std::optional<Task<>> waiting;
    {
        Gate gate;
        auto worker = std::make_unique<WorkerThread>([&] {
            gate.pass();
            ++ended;
        });
        // The references are parameters, not captures: the temporary lambda is gone after this
        // statement, while the coroutine goes on.
        waiting.emplace([](WorkerThread& w, int& count) -> Task<> {
            Task<> finished = w.finished();
            co_await std::move(finished);
            ++count;
        }(*worker, resumed));
        gate.open();
        worker.reset();
        // The handle has gone once its work ended; the end is told later.
        EXPECT_EQ(ended, 2);
        // Nothing has turned the loop since the gate opened.
        EXPECT_EQ(resumed, 0);
    }
    test::run(std::move(*waiting));
    test::drainEvents();
    EXPECT_EQ(resumed, 1);
}

}  // namespace
}  // namespace tunora
