#pragma once

// Deadline: the time one stream resolution may take in all. Every request of
// the resolution is sent with the configured request time-out cut to the time
// left, every pause between attempts is cut the same way, and a body is read
// only while time is left; once the deadline has passed, the next request
// and retry() fail with ResolutionTimedOutException instead of trying again.
//
// A default-made Deadline never passes.

#include <chrono>
#include <functional>
#include <optional>

namespace tunora::unspool {

class Deadline {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    Deadline() = default;
    // `limit` from now on `clock`.
    Deadline(Clock clock, std::chrono::milliseconds limit);

    bool passed() const;
    // `wait`, or the time left when that is shorter (never 0 before the
    // deadline has passed).
    std::chrono::milliseconds cut(std::chrono::milliseconds wait) const;
    // Throws ResolutionTimedOutException once the deadline has passed.
    void check() const;
    [[noreturn]] void fail() const;

  private:
    Clock clock_;
    std::chrono::milliseconds limit_{0};
    std::optional<std::chrono::steady_clock::time_point> at_;
};

}  // namespace tunora::unspool
