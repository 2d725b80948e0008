#pragma once

// NextTurn: awaiting it resumes the coroutine from the event loop, on the
// loop's next pass, never inside the call that awaits it.
//
// A posted event would do the same, but each one wakes the loop through its
// wake-up descriptor: a write, a poll and a read, which cost more than a
// whole append to a box file. Waiters are resumed by one zero-time timer of
// the thread instead, which the loop runs on its next pass without waking;
// they resume in the order they started waiting, after the events the loop
// had already been posted.
//
// ChainedTurn: the same, except for a waiter that starts waiting while a pass
// is resuming waiters (the work of one turn started the next: a write awaited
// right after a write). Such a waiter is resumed in that same pass, after
// every waiter before it, while the waiters before it in the queue chain too
// and the pass has run for less than the chaining budget (kChainBudget unless
// set otherwise), and nothing said holdBack() in the pass; otherwise it waits
// for the next pass like any other. A chained waiter may thus resume before
// events posted after the pass began: only work whose order against posted
// events does not matter chains (a box's appends, which their write tails
// order among themselves; a box with listeners holds back, so that its
// change events reach them first). The budget bounds how long other events
// wait.

#include <chrono>
#include <coroutine>

namespace tunora::larder {

inline constexpr std::chrono::microseconds kChainBudget{1000};

struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}
};

struct ChainedTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}

    // Work was just posted to the loop that chained waiters must not
    // overtake (a box's change events, whose listeners see a write's change
    // before the writes awaited after it end): the pass under way chains no
    // further round.
    static void holdBack() noexcept;

    // The chaining budget of this thread's passes, from the next pass on;
    // gives the one it replaces. Tests set it to a bound that no pass
    // reaches, or to zero, so that what chains does not depend on the
    // machine's speed.
    static std::chrono::microseconds setBudget(std::chrono::microseconds budget);
};

}  // namespace tunora::larder
