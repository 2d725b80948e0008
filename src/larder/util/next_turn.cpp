#include "larder/util/next_turn.h"

#include "platform/core/error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace tunora::larder {

namespace {

// The timer is a child of the application object, so it goes with it; a
// later application object gets a new one.
struct Turns {
    QPointer<QTimer> timer;
    std::vector<std::coroutine_handle<>> waiting;
    // The storage of an earlier turn, so that waiting seldom allocates.
    std::vector<std::coroutine_handle<>> spare;

    // The timer repeats while turns are taken back to back (a write awaited
    // after a write), so that it is not registered again for each; a pass
    // that finds nobody waiting stops it.
    void resumeAll() {
        if (waiting.empty()) {
            timer->stop();
            return;
        }
        // Waiters added while these resume wait for the next turn.
        std::vector<std::coroutine_handle<>> now = std::exchange(waiting, std::move(spare));
        for (std::coroutine_handle<> waiter : now) {
            waiter.resume();
        }
        now.clear();
        spare = std::move(now);
    }
};

thread_local Turns turns;

}  // namespace

void NextTurn::await_suspend(std::coroutine_handle<> waiter) {
    if (!turns.timer) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            throw ProgramError(QStringLiteral("No event loop: create the application object first"));
        }
        auto* timer = new QTimer(app);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [] { turns.resumeAll(); });
        turns.timer = timer;
    }
    turns.waiting.push_back(waiter);
    if (!turns.timer->isActive()) {
        turns.timer->start();
    }
}

}  // namespace tunora::larder
