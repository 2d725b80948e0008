#pragma once

// Task conventions.
//
// Every asynchronous operation returns a QCoro::Task<T> (alias tunora::Task).
// A task starts running when it is called and runs on the one Qt event loop.
// Work that nobody waits for goes through detach(), which keeps the coroutine
// alive until it ends and logs any exception it ends with: an exception never
// escapes a slot, a timer or an unawaited task.
//
// A coroutine lambda keeps its captures in the lambda object, not in the
// coroutine frame: never detach the task of a temporary capturing lambda.
// Write a function (or a lambda without captures) that takes its state as
// parameters by value instead.

#include "platform/core/error.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace tunora {

template <typename T = void>
using Task = QCoro::Task<T>;

namespace detail {

// A coroutine that nobody awaits: it starts at once and frees itself at its end.
struct Detached {
    struct promise_type {
        Detached get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
};

void logDetachedFailure(const char* what, std::exception_ptr error) noexcept;

template <typename T>
Detached runDetached(Task<T> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        logDetachedFailure(what, std::current_exception());
    }
}

}  // namespace detail

// Lets the task run to its end without waiting for it. `what` names the work
// in the log line written if it fails; it must be a string literal.
template <typename T>
void detach(Task<T> task, const char* what = "detached task") {
    detail::runDetached(std::move(task), what);
}

// Completes after `duration` on the event loop.
Task<> delay(std::chrono::milliseconds duration);

// Schedules fn on the event loop, after the events already queued.
void postToLoop(std::function<void()> fn);

namespace detail {

template <typename Signal>
struct SignalTraits;

template <typename C, typename... A>
struct SignalTraits<void (C::*)(A...)> {
    using Tuple = std::tuple<std::decay_t<A>...>;
};

template <typename Tuple>
struct SignalOnceState {
    std::coroutine_handle<> waiter;
    std::optional<Tuple> result;
    bool fired = false;
    QMetaObject::Connection signalConnection;
    QMetaObject::Connection destroyedConnection;
    std::unique_ptr<QTimer> timer;

    // Ends the wait with `value` (nullopt: time-out or sender gone). Runs at
    // most once; the waiter resumes from the event loop, never inside the
    // sender's emission, so a burst of signals resumes it exactly once.
    static void finish(const std::shared_ptr<SignalOnceState>& self, std::optional<Tuple> value) {
        if (self->fired) {
            return;
        }
        self->fired = true;
        self->result = std::move(value);
        QObject::disconnect(self->signalConnection);
        QObject::disconnect(self->destroyedConnection);
        if (self->timer) {
            self->timer->stop();
        }
        if (self->waiter) {
            postToLoop([self] { self->waiter.resume(); });
        }
    }
};

template <typename Tuple>
class SignalOnceAwaiter {
  public:
    explicit SignalOnceAwaiter(std::shared_ptr<SignalOnceState<Tuple>> state)
        : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->fired; }
    void await_suspend(std::coroutine_handle<> waiter) { state_->waiter = waiter; }
    std::optional<Tuple> await_resume() {
        state_->timer.reset();
        return std::move(state_->result);
    }

  private:
    std::shared_ptr<SignalOnceState<Tuple>> state_;
};

}  // namespace detail

// Awaits the next emission of a signal, once: a signal that fires in a burst
// resumes the waiter exactly once. Gives the signal's arguments, or nullopt
// when `timeout` (if positive) passes first or the sender is destroyed.
// The connection is made when this is called, so an emission between the call
// and the co_await is not lost.
template <typename Sender, typename Signal>
auto nextSignal(Sender* sender, Signal signal,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
    using Tuple = typename detail::SignalTraits<Signal>::Tuple;
    using State = detail::SignalOnceState<Tuple>;
    auto state = std::make_shared<State>();
    std::weak_ptr<State> weak = state;
    state->signalConnection = QObject::connect(sender, signal, sender, [weak](const auto&... args) {
        if (auto s = weak.lock()) {
            State::finish(s, Tuple(args...));
        }
    });
    state->destroyedConnection = QObject::connect(sender, &QObject::destroyed, [weak] {
        if (auto s = weak.lock()) {
            State::finish(s, std::nullopt);
        }
    });
    if (timeout.count() >= 0) {
        state->timer = std::make_unique<QTimer>();
        state->timer->setSingleShot(true);
        QObject::connect(state->timer.get(), &QTimer::timeout, [weak] {
            if (auto s = weak.lock()) {
                State::finish(s, std::nullopt);
            }
        });
        state->timer->start(timeout);
    }
    return detail::SignalOnceAwaiter<Tuple>(std::move(state));
}

}  // namespace tunora
