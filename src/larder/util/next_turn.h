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

#include <coroutine>

namespace tunora::larder {

struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept {}
};

}  // namespace tunora::larder
