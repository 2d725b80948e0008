/*
 * Shows queued messages one after another. showText() adds to the queue and calls showNext() only
 * when nothing is showing; from then on the timer's timeout calls it until the queue is empty.
 */
#include "app/shell/bottom_message.h"

#include <QQmlEngine>

namespace tunora::app {

BottomMessage::BottomMessage() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &BottomMessage::showNext);
}

BottomMessage& BottomMessage::instance() {
    // Never deleted, so its timer is not torn down among the statics after the application object
    // has gone.
    static BottomMessage* messages = new BottomMessage;
    return *messages;
}

BottomMessage* BottomMessage::create(QQmlEngine*, QJSEngine*) {
    BottomMessage* messages = &instance();
    QQmlEngine::setObjectOwnership(messages, QQmlEngine::CppOwnership);
    return messages;
}

void BottomMessage::showText(const QString& text) { showText(text, duration_); }

void BottomMessage::showText(const QString& text, std::chrono::milliseconds duration) {
    queue_.push_back({text, duration});
    if (!showing_) {
        showNext();
    }
}

void BottomMessage::showNext() {
    if (queue_.empty()) {
        showing_ = false;
        current_.clear();
        Q_EMIT textChanged();
        return;
    }
    current_ = std::move(queue_.front().text);
    // Copied out before pop_front() destroys the entry.
    const std::chrono::milliseconds duration = queue_.front().duration;
    queue_.pop_front();
    showing_ = true;
    shownFor_ = duration;
    timer_.start(duration);
    Q_EMIT textChanged();
}

}  // namespace tunora::app
