/*
 * Stores the outcome, then posts one resume per waiter.
 */
#include "larder/util/completion.h"

namespace tunora::larder {

void Completion::complete(std::exception_ptr error) {
    if (completed_) {
        throw ProgramError(QStringLiteral("Completion::complete: already completed"));
    }
    completed_ = true;
    error_ = std::move(error);
    // The exchange empties waiters_, so no handle is left to be resumed twice.
    for (std::coroutine_handle<> waiter : std::exchange(waiters_, {})) {
        postToLoop([waiter] { waiter.resume(); });
    }
}

}  // namespace tunora::larder
