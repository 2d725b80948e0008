#pragma once

// Event-loop helpers for tests: run the loop until a task completes (with a
// time-out that fails the test instead of hanging), or until a condition holds.

#include "platform/async/task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tunora::test {

inline constexpr std::chrono::milliseconds kDefaultWait{10000};

class TimedOut : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <typename T>
Task<> capture(Task<T> task, std::optional<T>& out, std::exception_ptr& error, bool& done) {
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
Task<> captureVoid(Task<> task, std::exception_ptr& error, bool& done);
void runUntilDone(const bool& done, std::chrono::milliseconds timeout);
}  // namespace detail

// Runs the event loop until the task ends and gives its result; rethrows the
// task's exception; throws TimedOut when the time-out passes first.
template <typename T>
T run(Task<T> task, std::chrono::milliseconds timeout = kDefaultWait) {
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = detail::capture(std::move(task), out, error, done);
    detail::runUntilDone(done, timeout);
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*out);
}

void run(Task<> task, std::chrono::milliseconds timeout = kDefaultWait);

// Runs the event loop until `condition` holds; false when the time-out passes first.
bool runUntil(const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = kDefaultWait);

// Runs the events already queued (and those they post) until the loop is idle.
void drainEvents();

// Counts the events of one type that the loop delivers to `target` while
// the counter lives (the calls posted to the application object are
// QEvent::MetaCall events delivered to it).
class EventCounter : public QObject {
  public:
    EventCounter(QObject* target, QEvent::Type type, int* count);
    ~EventCounter() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QObject* target_;
    QEvent::Type type_;
    int* count_;
};

}  // namespace tunora::test
