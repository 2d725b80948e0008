/*
 * Remembers the last probe's result and broadcasts a result that differs from it. Single checks
 * and timer ticks both go through probe(), so either kind can cause a report. The data sits in a
 * State that running coroutines share, which lets them finish after the checker is gone. The timer
 * runs from listen() until a tick finds no listener.
 */
#include "app/guard/reachability.h"

#include "platform/core/log.h"
#include "platform/http/http_client.h"

#include <QTimer>

namespace tunora::app {

struct ReachabilityChecker::State {
    Options options;
    HttpClient http;
    BroadcastStream<Reachability> changes;
    std::optional<Reachability> last;
    QTimer timer;
    // A periodic probe is under way; the next tick does not start another.
    bool ticking = false;
    // A count and not a flag, because calls of currentStatus() can overlap one another and a tick.
    int probes = 0;
};

ReachabilityChecker::ReachabilityChecker(Options options) : state_(std::make_shared<State>()) {
    configure(std::move(options));
    // The timer holds the state weakly: the state owns the timer.
    state_->timer.callOnTimeout([weak = std::weak_ptr<State>(state_)] {
        if (auto state = weak.lock()) {
            tick(state);
        }
    });
}

ReachabilityChecker::~ReachabilityChecker() {
    state_->timer.stop();
    state_->changes.close();
}

ReachabilityChecker& ReachabilityChecker::instance() {
    // Never deleted, so references to it stay valid during static destruction at exit.
    static ReachabilityChecker* checker = new ReachabilityChecker;
    return *checker;
}

void ReachabilityChecker::configure(Options options) {
    state_->options = std::move(options);
    state_->http.setTimeout(state_->options.timeout);
    state_->timer.setInterval(state_->options.interval);
}

Task<Reachability> ReachabilityChecker::currentStatus() { return probe(state_); }

std::optional<Reachability> ReachabilityChecker::lastStatus() const { return state_->last; }

Subscription ReachabilityChecker::listen(std::function<void(Reachability)> listener) {
    Subscription subscription =
        state_->changes.listen([listener = std::move(listener)](const Reachability& status) { listener(status); });
    // Starting a running QTimer would begin its interval anew, so a further listener leaves it
    // alone. The first periodic probe comes one interval after the start, not at once.
    if (!state_->timer.isActive()) {
        state_->timer.start();
    }
    return subscription;
}

bool ReachabilityChecker::isWatching() const { return state_->timer.isActive(); }

bool ReachabilityChecker::isProbing() const { return state_->probes > 0; }

void ReachabilityChecker::tick(const std::shared_ptr<State>& state) {
    if (!state->changes.hasListener()) {
        state->timer.stop();
        return;
    }
    if (state->ticking) {
        return;
    }
    state->ticking = true;
    // The state is a parameter and not a capture: the coroutine frame keeps its own copy, while
    // captures would die with the lambda when tick() returns.
    auto run = [](std::shared_ptr<State> s) -> Task<> {
        co_await probe(s);
        s->ticking = false;
    };
    detach(run(state), "probing the music service");
}

Task<Reachability> ReachabilityChecker::probe(std::shared_ptr<State> state) {
    Reachability status = Reachability::Disconnected;
    if (!state->options.target.isEmpty()) {
        HttpRequest request = HttpRequest::head(state->options.target);
        // A redirect is already an answer, so the probe ends there and does not depend on a second
        // address.
        request.followRedirects = false;
        request.timeout = state->options.timeout;
        ++state->probes;
        try {
            co_await state->http.send(std::move(request));
            status = Reachability::Connected;
        } catch (const HttpError&) {
            status = Reachability::Disconnected;
        }
        --state->probes;
    }
    // An empty `last` differs from either status, so the first result is reported too. It is
    // stored before the broadcast, so a listener that calls lastStatus() reads the new value.
    if (state->last != status) {
        state->last = status;
        if (!state->changes.isClosed()) {
            state->changes.add(status);
        }
    }
    co_return status;
}

}  // namespace tunora::app
