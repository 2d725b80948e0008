#pragma once

// Completion: a one-shot signal that coroutines can await, completed once,
// with or without an error. Awaiting never throws: the waiter reads error()
// afterwards. Waiters present at complete() resume from the event loop, in
// the order they started waiting, never inside complete(); awaiting a
// completed signal continues at once.

#include "platform/async/task.h"

#include <coroutine>
#include <exception>
#include <vector>

namespace tunora::larder {

class Completion {
public:
    Completion() = default;
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    bool isCompleted() const { return completed_; }
    std::exception_ptr error() const { return error_; }

    // ProgramError when already completed.
    void complete(std::exception_ptr error = nullptr);

    auto operator co_await() {
        struct Awaiter {
            Completion& c;
            bool await_ready() const noexcept { return c.completed_; }
            void await_suspend(std::coroutine_handle<> waiter) { c.waiters_.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool completed_ = false;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace tunora::larder
