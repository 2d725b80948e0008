#include "platform/async/worker_thread.h"

#include <coroutine>
#include <exception>
#include <thread>
#include <utility>

namespace tunora {

// The worker writes `failure` and then posts end(); the loop's thread reads
// `failure` only after joining it. The handle and a waiting finished() hold
// the state; the worker and its posted end() hold it weakly, so the last
// reference, and with it the join, is always on the loop's thread (in the
// handle's destructor, which waits for the work first).
struct WorkerThread::State {
    std::thread thread;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    bool ended = false;

    void join() {
        if (thread.joinable()) {
            thread.join();
        }
    }

    void end() {
        if (ended) {
            return;
        }
        join();
        ended = true;
        if (const std::coroutine_handle<> resumed = std::exchange(waiter, {})) {
            resumed.resume();
        }
    }

    ~State() { join(); }

    struct Ended {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->ended; }
        void await_suspend(std::coroutine_handle<> resumed) noexcept { state->waiter = resumed; }
        void await_resume() const noexcept {}
        ~Ended() {
            if (state && !state->ended) {
                state->waiter = {};
            }
        }
    };
};

WorkerThread::WorkerThread(std::function<void()> work) : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    // The thread holds the state only weakly: a handle gone before the work
    // ends has joined it already.
    state_->thread = std::thread([weak, work = std::move(work), state = state_.get()]() noexcept {
        try {
            work();
        } catch (...) {
            state->failure = std::current_exception();
        }
        try {
            postToLoop([weak] {
                if (const std::shared_ptr<State> s = weak.lock()) {
                    s->end();
                }
            });
        } catch (...) {
            // No event loop: nobody is left to wait for the end.
        }
    });
}

WorkerThread::~WorkerThread() { state_->join(); }

Task<> WorkerThread::finished() {
    const std::shared_ptr<State> state = state_;
    // Named: g++ 12 destroys a temporary awaiter twice.
    State::Ended ended{state};
    co_await ended;
    if (state->failure) {
        std::rethrow_exception(state->failure);
    }
}

void WorkerThread::join() { state_->join(); }

}  // namespace tunora
