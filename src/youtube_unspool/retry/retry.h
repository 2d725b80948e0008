#pragma once

// retry(): runs an asynchronous body again after expected failures, within a
// budget of 5 that each failure spends by its class:
//
//   RequestLimitExceededException                    2
//   FatalFailureException                            3
//   VideoUnplayable-, VideoUnavailable-,
//   VideoRequiresPurchaseException                   5  (never retried)
//   any other tunora::Error (transient, closed,
//   network, format, YoutubeUnspoolException)        1
//
// with the client's pause (500 ms) between attempts. A ProgramError, or any
// exception that is not a tunora::Error, is a fault of the code, not of the
// outside world: it passes through at once. Once the client is closed, any
// failure becomes HttpClientClosedException. When the budget is spent the
// last failure is rethrown unchanged.
//
// Under a Deadline the pause is cut to the time left, and a failure that
// would be retried after the deadline has passed becomes
// ResolutionTimedOutException; that failure itself (from a request or a
// nested retry) passes through unchanged.

#include "platform/async/task.h"
#include "youtube_unspool/retry/deadline.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include <chrono>
#include <exception>
#include <type_traits>

namespace tunora::unspool {

inline constexpr int kRetryBudget = 5;
inline constexpr std::chrono::milliseconds kRetryPause{500};

// The budget a failure costs; 0 for a fault of the code, which is never retried.
int retryCost(std::exception_ptr failure);

namespace detail {
// Charges `failure` to `budget`, or rethrows it (or HttpClientClosedException,
// or ResolutionTimedOutException) when it ends the retries.
void chargeFailure(const YoutubeHttpClient& client, std::exception_ptr failure, int& budget,
                   const Deadline& deadline);
}  // namespace detail

// `body` is called once per attempt and must return a Task.
template <typename Body>
std::invoke_result_t<Body&> retry(const YoutubeHttpClient& client, Body body,
                                  Deadline deadline = {}) {
    int budget = kRetryBudget;
    for (;;) {
        std::exception_ptr failure;
        try {
            co_return co_await body();
        } catch (...) {
            failure = std::current_exception();
        }
        detail::chargeFailure(client, failure, budget, deadline);
        const std::chrono::milliseconds pause = deadline.cut(kRetryPause);
        co_await client.config().pause(pause);
    }
}

}  // namespace tunora::unspool
