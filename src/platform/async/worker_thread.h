#pragma once

// WorkerThread: one piece of blocking work (a file copied and synced, say)
// run on a thread of its own, so that the event loop goes on meanwhile.
//
// The work must touch nothing the loop's thread uses while it runs: it gets
// copies of what it needs and hands back only its end. Awaiting finished()
// resumes on the loop's thread once the work has ended, and rethrows what
// the work threw. join() blocks the calling thread until then; the
// destructor joins too, so the thread never outlives its handle's owner.
//
// Owned and used on the loop's thread; one awaiter at most.

#include "platform/async/task.h"

#include <functional>
#include <memory>

namespace tunora {

class WorkerThread {
  public:
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Ends once the work has, on the loop's thread; the work's exception,
    // rethrown. It ends even if this handle has gone meanwhile.
    Task<> finished();
    // Waits here, blocking, for the work to end.
    void join();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tunora
