#include "larder/util/next_turn.h"
#include "platform/async/task.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tunora::larder
