#include "youtube_unspool/retry/deadline.h"

#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include <algorithm>

namespace tunora::unspool {

// clock_ is declared before at_ and so is set first; at_ has to read the member, since the
// parameter has been moved from.
Deadline::Deadline(Clock clock, std::chrono::milliseconds limit)
    : clock_(std::move(clock)), limit_(limit), at_(clock_() + limit) {}

bool Deadline::passed() const { return at_ && clock_() >= *at_; }

std::chrono::milliseconds Deadline::cut(std::chrono::milliseconds wait) const {
    if (!at_) {
        return wait;
    }
    // Rounds up, so 120.2 ms left cuts a wait of 500 ms to 121 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*at_ - clock_());
    // The inner max() keeps the upper bound from falling below the lower one when wait is 0.
    return std::clamp(left, std::chrono::milliseconds(1),
                      std::max(wait, std::chrono::milliseconds(1)));
}

void Deadline::check() const {
    if (passed()) {
        fail();
    }
}

void Deadline::fail() const { throw ResolutionTimedOutException(limit_); }

}  // namespace tunora::unspool
