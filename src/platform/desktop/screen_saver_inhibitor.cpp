/*
 * Keeps the display awake by asking the session's screen saver for an inhibit and later giving
 * back the cookie it answered with. The request is asynchronous: pending_ is set from sending
 * until the answer, and cookie_ holds a value only while an inhibit is in force. acquire() sends
 * nothing while either is set, and answered() settles what was wished for in the meantime.
 */
#include "platform/desktop/screen_saver_inhibitor.h"

#include "platform/core/log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tunora {
namespace {

const Logger& log() {
    static const Logger logger("wakeLock");
    return logger;
}

const QString kReason = QStringLiteral("Showing lyrics");

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QString application, QDBusConnection connection)
    : application_(std::move(application)), connection_(std::move(connection)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    if (cookie_) {
        unInhibit(*cookie_);
    }
}

void ScreenSaverInhibitor::acquire() {
    // With an Inhibit under way its answer is kept, as enabled() now says.
    if (!pending_ && !cookie_) {
        inhibit();
    }
}

// While an Inhibit is still unanswered there is no cookie and nothing is sent here; answered()
// then finds the lock disabled and gives the new cookie straight back.
void ScreenSaverInhibitor::release() {
    if (cookie_) {
        unInhibit(*cookie_);
        cookie_.reset();
    }
}

void ScreenSaverInhibitor::inhibit() {
    if (!connection_.isConnected()) {
        // warned_ is shared with the refusal in answered(), so one object logs at most one of the
        // two. pending_ stays false, so a later acquire() tries again.
        if (!warned_) {
            warned_ = true;
            log().warning(
                QStringLiteral("No session bus: the display may sleep while lyrics show"));
        }
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Inhibit"));
    message << application_ << kReason;
    // Stops a second acquire() from sending another Inhibit, whose cookie would overwrite the
    // first.
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &ScreenSaverInhibitor::answered);
}

void ScreenSaverInhibitor::answered(QDBusPendingCallWatcher* call) {
    // The watcher is the sender of the signal being handled, so it must outlive this call; the
    // reply is also read from it below.
    call->deleteLater();
    pending_ = false;
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        if (!warned_) {
            warned_ = true;
            log().warning(QStringLiteral("The screen saver refused the inhibit: ") +
                          reply.error().message());
        }
        return;
    }
    // Acquire, release and acquire again before the answer send one Inhibit, and its cookie is
    // kept here because the last wish counts.
    if (enabled()) {
        cookie_ = reply.value();
    } else {
        unInhibit(reply.value());
    }
}

// Takes the cookie as an argument because answered() also gives back cookies that were never
// stored in cookie_.
void ScreenSaverInhibitor::unInhibit(uint cookie) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("UnInhibit"));
    message << cookie;
    // Nothing waits for the answer: a lock that is gone cannot act on it.
    connection_.send(message);
}

}  // namespace tunora
