#include "larder/util/next_turn.h"
#include "platform/async/task.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tunora::larder {
namespace {

Task<> step(int id, int turns, std::vector<int>* log) {
    for (int i = 0; i < turns; ++i) {
        co_await NextTurn{};
        log->push_back(id);
    }
}

TEST(NextTurn, ResumesFromTheLoopInTheOrderOfWaitingAndOnePassAtATime) {
    std::vector<int> log;
    Task<> a = step(1, 3, &log);
    Task<> b = step(2, 3, &log);
    EXPECT_TRUE(log.empty());  // never inside the call that awaits
    test::run(std::move(a));
    test::run(std::move(b));
    // Each pass resumes the waiters present when it began, in order; a
    // waiter that waits again waits for the next pass.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 1, 2, 1, 2}));
}

TEST(NextTurn, ComesAfterTheEventsPostedBeforeIt) {
    std::vector<int> log;
    postToLoop([&] { log.push_back(0); });
    Task<> a = step(1, 1, &log);
    test::run(std::move(a));
    EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

// Three steps, each taken after a turn: the step logs "C" and posts an event
// that logs "E". With `plainAhead`, a step also starts a NextTurn waiter
// (logging "N") before it waits again, so that a plain waiter stands ahead of
// it in the queue.
Task<> steps(bool chained, bool plainAhead, std::vector<Task<>>* started, std::string* log) {
    const auto plain = [](std::string* out) -> Task<> {
        co_await NextTurn{};
        out->push_back('N');
    };
    for (int i = 0; i < 3; ++i) {
        if (chained) {
            co_await ChainedTurn{};
        } else {
            co_await NextTurn{};
        }
        log->push_back('C');
        postToLoop([log] { log->push_back('E'); });
        if (plainAhead) {
            started->push_back(plain(log));
        }
    }
}

// A chained waiter that starts waiting during a pass is taken in that pass,
// ahead of the events posted meanwhile; a plain waiter waits for the next
// pass, and so does a chained one behind a plain one or once the pass has
// spent its budget (here none, or more than any pass takes).
TEST(ChainedTurn, IsTakenInThePassThatStartedIt) {
    using std::chrono::hours;
    using std::chrono::microseconds;
    struct Row {
        const char* name;
        bool chained;
        bool plainAhead;
        microseconds budget;
        const char* log;
    };
    const Row rows[] = {
        {"plain waiters", false, false, hours(1), "CECECE"},
        {"chained waiters", true, false, hours(1), "CCCEEE"},
        {"behind a plain waiter", true, true, hours(1), "CENCENCEN"},
        {"with no budget", true, false, microseconds(0), "CECECE"},
    };
    for (const Row& row : rows) {
        const microseconds before = ChainedTurn::setBudget(row.budget);
        std::string log;
        std::vector<Task<>> started;
        Task<> task = steps(row.chained, row.plainAhead, &started, &log);
        EXPECT_TRUE(log.empty()) << row.name;  // never inside the call that awaits
        test::run(std::move(task));
        for (Task<>& t : started) {
            test::run(std::move(t));
        }
        test::drainEvents();
        ChainedTurn::setBudget(before);
        EXPECT_EQ(log, row.log) << row.name;
    }
}

}  // namespace
}  // namespace tunora::larder
