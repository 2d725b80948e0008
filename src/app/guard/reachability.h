#pragma once

// ReachabilityChecker: whether the music service's address answers at all.
// A probe is a HEAD request to the configured address with a short time-out;
// any HTTP answer, whatever its status, counts as connected, and a transfer
// failure (refused, unresolved, timed out) as disconnected. It needs nothing
// of the desktop (no network manager): it asks the service itself.
//
// currentStatus() probes once. listen() reports changes of the status: while
// anyone listens, a probe runs every `interval` and a result that differs
// from the last known status (from either kind of probe) is reported. With
// no listener left the timer stops at its next tick.
//
// An empty target never sends anything and reads as disconnected (a build
// or a test that configured no address).
//
// Probes that are still running when the checker is destroyed end quietly.

#include "platform/async/stream.h"
#include "platform/async/task.h"

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tunora::app {

enum class Reachability { Connected, Disconnected };

struct ReachabilityOptions {
    QUrl target;
    std::chrono::milliseconds timeout{5000};
    std::chrono::milliseconds interval{10000};
};

class ReachabilityChecker {
  public:
    using Options = ReachabilityOptions;

    explicit ReachabilityChecker(Options options = {});
    ~ReachabilityChecker();
    ReachabilityChecker(const ReachabilityChecker&) = delete;
    ReachabilityChecker& operator=(const ReachabilityChecker&) = delete;

    // The process-wide checker; start-up configures it with the service's
    // origin.
    static ReachabilityChecker& instance();
    void configure(Options options);

    Task<Reachability> currentStatus();
    // The status of the last probe that ended, if any has.
    std::optional<Reachability> lastStatus() const;

    Subscription listen(std::function<void(Reachability)> listener);
    // Whether the periodic probe is running.
    bool isWatching() const;
    // Whether a probe is out.
    bool isProbing() const;

  private:
    struct State;
    static Task<Reachability> probe(std::shared_ptr<State> state);
    static void tick(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace tunora::app
