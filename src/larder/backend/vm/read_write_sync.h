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
// frame until the work has ended.

#include "larder/util/completion.h"
#include "larder/util/next_turn.h"
#include "platform/async/task.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace tunora::larder {

class ReadWriteSync {
public:
    template <typename F>
    std::invoke_result_t<F> syncWrite(F task) {
        auto previous = std::exchange(writeTail_, std::make_shared<Completion>());
        return run(std::move(previous), nullptr, writeTail_, std::move(task));
    }

    template <typename F>
    std::invoke_result_t<F> syncReadWrite(F task) {
        auto read = std::exchange(readTail_, std::make_shared<Completion>());
        auto write = std::exchange(writeTail_, readTail_);
        return run(std::move(read), std::move(write), readTail_, std::move(task));
    }

private:
    template <typename F, typename Result = std::invoke_result_t<F>>
    static Result run(std::shared_ptr<Completion> first, std::shared_ptr<Completion> second,
                      std::shared_ptr<Completion> mine, F task) {
        // Waiting for an unfinished tail resumes from the loop already.
        if (first->isCompleted() && (!second || second->isCompleted())) {
            co_await NextTurn{};
        }
        co_await *first;
        if (second) {
            co_await *second;
        }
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
