#include "larder/util/next_turn.h"

#include "platform/core/error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace tunora::larder {

namespace {

struct Waiter {
    std::coroutine_handle<> handle;
    bool chains;
};

// The timer is a child of the application object, so it goes with it; a
// later application object gets a new one.
struct Turns {
    QPointer<QTimer> timer;
    std::vector<Waiter> waiting;
    // The storage of an earlier round, so that waiting seldom allocates.
    std::vector<Waiter> spare;
    std::chrono::microseconds budget = kChainBudget;
    // Whether the pass under way may chain no further round.
    bool heldBack = false;

    // The timer repeats while turns are taken back to back (a write awaited
    // after a write), so that it is not registered again for each; a pass
    // that finds nobody waiting stops it.
    void resumeAll() {
        if (waiting.empty()) {
            timer->stop();
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + budget;
        heldBack = false;
        // Waiters added while these resume wait for a later round.
        resume(waiting.size());
        // Rounds of the chaining waiters at the head of the queue.
        while (!waiting.empty() && waiting.front().chains && !heldBack && std::chrono::steady_clock::now() < deadline) {
            const auto end = std::find_if(waiting.begin(), waiting.end(), [](const Waiter& w) { return !w.chains; });
            resume(std::size_t(end - waiting.begin()));
        }
    }

    // Resumes the first `count` waiters, in order.
    void resume(std::size_t count) {
        std::vector<Waiter> now = std::exchange(waiting, std::move(spare));
        waiting.clear();
        if (count < now.size()) {
            waiting.assign(now.begin() + std::ptrdiff_t(count), now.end());
            now.resize(count);
        }
        for (const Waiter& waiter : now) {
            waiter.handle.resume();
        }
        now.clear();
        spare = std::move(now);
    }

    void add(std::coroutine_handle<> handle, bool chains) {
        if (!timer) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) {
                throw ProgramError(QStringLiteral("No event loop: create the application object first"));
            }
            auto* t = new QTimer(app);
            t->setInterval(0);
            QObject::connect(t, &QTimer::timeout, t, [this] { resumeAll(); });
            timer = t;
        }
        waiting.push_back({handle, chains});
        if (!timer->isActive()) {
            timer->start();
        }
    }
};

thread_local Turns turns;

}  // namespace

void NextTurn::await_suspend(std::coroutine_handle<> waiter) { turns.add(waiter, false); }

void ChainedTurn::await_suspend(std::coroutine_handle<> waiter) { turns.add(waiter, true); }

void ChainedTurn::holdBack() noexcept { turns.heldBack = true; }

std::chrono::microseconds ChainedTurn::setBudget(std::chrono::microseconds budget) {
    return std::exchange(turns.budget, budget);
}

}  // namespace tunora::larder
