/*
 * Moves one guard between online and offline. A rise of the watched time enters through
 * watchedChanged(), which starts monitor(); a reported reconnection and retry() both leave through
 * restore(). The generation number ties a suspended monitor() to the offline spell that started
 * it.
 */
#include "app/guard/internet_guard.h"

#include "devuduv/client/client.h"

#include <QPointer>

namespace tunora::app {

InternetGuardState::InternetGuardState(QObject* parent)
    : InternetGuardState(devuduv::YTClient::lastConnectionErrorTime(), ReachabilityChecker::instance(), parent) {}

InternetGuardState::InternetGuardState(ValueNotifier<std::int64_t>& watched, ReachabilityChecker& checker,
                                       QObject* parent)
    : QObject(parent), watched_(watched), checker_(checker) {
    token_ = watched_.addListener([this] { watchedChanged(); });
    baseline_ = watched_.value();
}

InternetGuardState::~InternetGuardState() {
    // The listener captures a bare `this`, so it must be gone before the object is.
    watched_.removeListener(token_);
    status_.cancel();
}

void InternetGuardState::watchedChanged() {
    const std::int64_t time = watched_.value();
    if (baseline_ >= time) {
        return;
    }
    // Moves on even while offline, so errors during an outage are used up: after times 120 and
    // 130, a restored guard reacts only to a time above 130.
    baseline_ = time;
    if (offline_) {
        return;
    }
    offline_ = true;
    Q_EMIT offlineChanged();
    Q_EMIT wentOffline();
    startMonitoring();
}

void InternetGuardState::startMonitoring() {
    status_.cancel();
    detach(monitor(QPointer(this), ++generation_), "watching the connection");
}

Task<> InternetGuardState::monitor(QPointer<InternetGuardState> self, std::uint64_t generation) {
    const Reachability initial = co_await self->checker_.currentStatus();
    if (self.isNull() || self->generation_ != generation || !self->offline_) {
        co_return;
    }
    self->status_ = self->checker_.listen([self, initial](Reachability status) {
        if (!self.isNull() && initial == Reachability::Disconnected && status == Reachability::Connected) {
            self->restore();
        }
    });
}

void InternetGuardState::retry() { restore(); }

void InternetGuardState::restore() {
    if (!offline_) {
        return;
    }
    offline_ = false;
    // Makes a monitor() still waiting for its first status give up, even if the guard has gone
    // offline again meanwhile.
    ++generation_;
    status_.cancel();
    Q_EMIT offlineChanged();
    Q_EMIT restored();
}

}  // namespace tunora::app
