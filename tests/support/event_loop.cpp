/*
 * Runs coroutine tasks to completion from ordinary test functions by turning the Qt event loop.
 * run() wraps the task so that its outcome lands in the caller's locals, runUntilDone() polls the
 * done flag through runUntil(), and run() then rethrows a stored exception. EventCounter works
 * separately, as an event filter that observes deliveries without altering them.
 */
#include "support/event_loop.h"

#include <QDeadlineTimer>

namespace tunora::test {

namespace detail {

Task<> captureVoid(Task<> task, std::exception_ptr& error, bool& done) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // Reached after success and failure alike, so a task that throws ends the wait too.
    done = true;
}

void runUntilDone(const bool& done, std::chrono::milliseconds timeout) {
    if (!runUntil([&done] { return done; }, timeout)) {
        // The wrapper coroutine still refers to the caller's locals; a test
        // that times out cannot safely continue, so stop the whole run here.
        ADD_FAILURE() << "task did not complete within " << timeout.count() << " ms";
        std::fflush(nullptr);
        std::abort();
    }
}

}  // namespace detail

void run(Task<> task, std::chrono::milliseconds timeout) {
    std::exception_ptr error;
    bool done = false;
    auto wrapper = detail::captureVoid(std::move(task), error, done);
    detail::runUntilDone(done, timeout);
    if (error) {
        std::rethrow_exception(error);
    }
}

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero time-out.
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void drainEvents() {
    // A fixed number of passes that do not wait for timers still to come due.
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

EventCounter::EventCounter(QObject* target, QEvent::Type type, int* count)
    : target_(target), type_(type), count_(count) {
    target_->installEventFilter(this);
}

// Uses the raw pointer, so the target must outlive the counter.
EventCounter::~EventCounter() { target_->removeEventFilter(this); }

bool EventCounter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && event->type() == type_) {
        ++*count_;
    }
    return false;
}

}  // namespace tunora::test
