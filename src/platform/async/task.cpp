/*
 * Ties coroutines and plain callbacks to the application's event loop, and logs failures of
 * detached coroutines, which have no awaiting caller to receive them.
 */
#include "platform/async/task.h"

#include "platform/core/log.h"

#include <QCoreApplication>

namespace tunora {

namespace {
const Logger& asyncLog() {
    static const Logger log("platform.async");
    return log;
}
}  // namespace

void detail::Detached::promise_type::unhandled_exception() noexcept {
    logDetachedFailure("detached task", std::current_exception());
}

void detail::logDetachedFailure(const char* what, std::exception_ptr error) noexcept {
    try {
        asyncLog().warning(
            QStringLiteral("%1 failed: %2").arg(QString::fromUtf8(what), describeException(error)));
    } catch (...) {
        // Logging must not throw out of a detached coroutine.
    }
}

namespace {
struct DelayAwaiter {
    std::chrono::milliseconds duration;
    // Even a zero duration suspends, so the waiter resumes from the loop and not inside the
    // caller.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        // The application is the timer's context: once it is destroyed, the waiter is not resumed.
        QTimer::singleShot(duration, Qt::PreciseTimer, QCoreApplication::instance(),
                           [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};
}  // namespace

Task<> delay(std::chrono::milliseconds duration) { co_await DelayAwaiter{duration}; }

void postToLoop(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        throw ProgramError(QStringLiteral("No event loop: create the application object first"));
    }
    // Queued even when called on the loop's own thread, so fn does not run before postToLoop()
    // returns.
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace tunora
