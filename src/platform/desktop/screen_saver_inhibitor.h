#pragma once

// The Linux desktop's wake lock: the session's screen saver told over D-Bus
// (org.freedesktop.ScreenSaver Inhibit, answered with a cookie, and
// UnInhibit with that cookie). Without a session bus or a screen-saver
// service the lock logs once and does nothing.
//
// The Inhibit answer comes later; a release wanted before it arrives is
// carried out when it does, so no inhibit outlives the lock's wish, and the
// lock's destruction gives back any cookie it holds.

#include "platform/share/wake_lock.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;

namespace tunora {

class ScreenSaverInhibitor : public QObject, public WakeLock {
    Q_OBJECT

  public:
    static constexpr const char* kService = "org.freedesktop.ScreenSaver";
    static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
    static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

    // `application`: the name the screen saver shows as the inhibitor.
    explicit ScreenSaverInhibitor(QString application,
                                  QDBusConnection connection = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor() override;

    // The cookie of the inhibit in force, if any.
    std::optional<uint> cookie() const { return cookie_; }

  protected:
    void acquire() override;
    void release() override;

  private:
    void inhibit();
    void answered(QDBusPendingCallWatcher* call);
    void unInhibit(uint cookie);

    QString application_;
    QDBusConnection connection_;
    std::optional<uint> cookie_;
    bool pending_ = false;
    bool warned_ = false;
};

}  // namespace tunora
