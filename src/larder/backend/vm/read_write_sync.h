#pragma once

// ReadWriteSync: the one ordering of a box's file tasks.
//
// Two tails, both complete at construction. syncWrite runs its task after the
// write tail and becomes the write tail: appends run one at a time, in call
// order. syncReadWrite runs its task after the read tail and then the write
// tail and becomes both: a compaction, clear or close waits for every earlier
// task and holds back every later one. A task that fails completes its tail
// like one that succeeds, so a failure never blocks the tasks behind it.
//
// A task is a callable that starts the work when called and returns its
// Task<T>; it is called only when its turn has come, and always from the
// event loop, never inside the call that queued it: work queued in one pass
// of the loop is pending together. The callable is kept in this coroutine's
// frame until the work has ended. An append takes its turn with writeTurn()
// instead and awaits it in its own coroutine: one coroutine less per write.

#include "larder/util/completion.h"
#include "larder/util/next_turn.h"
#include "platform/async/task.h"

#include <coroutine>
#include <memory>
#include <type_traits>
#include <utility>

namespace tunora::larder {

class ReadWriteSync {
public:
    // An append's place in the order, taken when writeTurn() is called:
    // awaiting it resumes once every earlier task has ended; ending it (its
    // destruction) lets the next task go. Await it as soon as it is taken,
    // within the coroutine that does the work.
    class WriteTurn {
    public:
        WriteTurn(WriteTurn&& other) noexcept = default;
        WriteTurn& operator=(WriteTurn&&) = delete;
        WriteTurn(const WriteTurn&) = delete;
        ~WriteTurn() {
            if (mine_) {
                mine_->complete();
            }
        }

        // co_await turn.wait(): resumes from the event loop, never inside. A
        // wait that begins while a pass of the loop resumes waiters (a write
        // awaited right after a write) is taken in that pass (ChainedTurn).
        auto wait() const {
            struct Awaiter {
                Completion& previous;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> waiter) {
                    // Waiting for an unfinished tail resumes from the loop already.
                    if (previous.isCompleted()) {
                        ChainedTurn{}.await_suspend(waiter);
                    } else {
                        previous.operator co_await().await_suspend(waiter);
                    }
                }
                void await_resume() const noexcept {}
            };
            return Awaiter{*previous_};
        }

    private:
        friend class ReadWriteSync;
        WriteTurn(std::shared_ptr<Completion> previous, std::shared_ptr<Completion> mine)
            : previous_(std::move(previous)), mine_(std::move(mine)) {}

        std::shared_ptr<Completion> previous_;
        std::shared_ptr<Completion> mine_;
    };

    // The write tail's turn: after the current write tail, and the new one.
    WriteTurn writeTurn() {
        auto previous = std::exchange(writeTail_, std::make_shared<Completion>());
        return WriteTurn(std::move(previous), writeTail_);
    }

    template <typename F>
    std::invoke_result_t<F> syncWrite(F task) {
        return runInTurn(writeTurn(), std::move(task));
    }

    template <typename F>
    std::invoke_result_t<F> syncReadWrite(F task) {
        auto read = std::exchange(readTail_, std::make_shared<Completion>());
        auto write = std::exchange(writeTail_, readTail_);
        return run(std::move(read), std::move(write), readTail_, std::move(task));
    }

private:
    template <typename F, typename Result = std::invoke_result_t<F>>
    static Result runInTurn(WriteTurn turn, F task) {
        co_await turn.wait();
        co_return co_await task();
    }

    template <typename F, typename Result = std::invoke_result_t<F>>
    static Result run(std::shared_ptr<Completion> first, std::shared_ptr<Completion> second,
                      std::shared_ptr<Completion> mine, F task) {
        // Waiting for an unfinished tail resumes from the loop already.
        if (first->isCompleted() && second->isCompleted()) {
            co_await NextTurn{};
        }
        co_await *first;
        co_await *second;
        struct Release {
            std::shared_ptr<Completion> tail;
            ~Release() { tail->complete(); }
        } release{std::move(mine)};
        co_return co_await task();
    }

    std::shared_ptr<Completion> readTail_ = completed();
    std::shared_ptr<Completion> writeTail_ = readTail_;

    static std::shared_ptr<Completion> completed() {
        auto c = std::make_shared<Completion>();
        c->complete();
        return c;
    }
};

}  // namespace tunora::larder
