#pragma once

// InternetGuardState: the state of one offline guard (InternetGuard.qml lays
// the offline screen over its page while `offline` holds).
//
// It watches the client's last connection-error time. The value it finds on
// creation is its baseline, so failures from before it existed never count;
// a later, larger value takes the guard offline (wentOffline() tells the
// page once). While offline it asks the checker for the current status and
// then listens to its changes: a report of connected after an initial status
// of disconnected restores the guard (restored() tells the page, which loads
// again). retry() restores at once, without asking the checker. A status
// that arrives after the guard was restored or destroyed is dropped.
//
// The watched value and the checker must outlive the state.

#include "app/guard/reachability.h"
#include "platform/async/notifier.h"
#include "platform/async/stream.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <cstdint>

namespace tunora::app {

class InternetGuardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)

  public:
    // The process-wide error time and checker.
    explicit InternetGuardState(QObject* parent = nullptr);
    InternetGuardState(ValueNotifier<std::int64_t>& watched, ReachabilityChecker& checker, QObject* parent = nullptr);
    ~InternetGuardState() override;

    bool offline() const { return offline_; }
    Q_INVOKABLE void retry();

  Q_SIGNALS:
    void offlineChanged();
    void wentOffline();
    void restored();

  private:
    void watchedChanged();
    void startMonitoring();
    void restore();
    static Task<> monitor(QPointer<InternetGuardState> self, std::uint64_t generation);

    ValueNotifier<std::int64_t>& watched_;
    ReachabilityChecker& checker_;
    ChangeNotifier::Token token_ = 0;
    std::int64_t baseline_ = 0;
    bool offline_ = false;
    Subscription status_;
    // Bumped by each monitoring and each restore: a monitoring that resumes
    // under another generation keeps nothing.
    std::uint64_t generation_ = 0;
};

}  // namespace tunora::app
