/*
 * Tells whether an item's window can be seen now and keeps that answer current. follow() moves the
 * event filter and the signal connection from the old window to the new one; both lead to
 * update(), which asks shows() and signals only when the answer differs from the last.
 */
#include "app/player/window_watch.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace tunora::app {

WindowWatch::WindowWatch(QObject* attachee) : QObject(attachee), item_(qobject_cast<QQuickItem*>(attachee)) {
    // An attachee that is not a QQuickItem has no window to follow, so seen keeps its initial
    // false.
    if (item_ == nullptr) {
        return;
    }
    connect(item_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) { follow(window); });
    follow(item_->window());
}

bool WindowWatch::shows(const QWindow* window) {
    if (window == nullptr || !window->isVisible() || !window->isExposed()) {
        return false;
    }
    const QWindow::Visibility visibility = window->visibility();
    return visibility != QWindow::Minimized && visibility != QWindow::Hidden;
}

void WindowWatch::follow(QQuickWindow* window) {
    // window_ is a QPointer, null once its window is destroyed, so only a living window is let go
    // of here.
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = window;
    if (window_ != nullptr) {
        // The exposure changes with an Expose event (the window's flag is set
        // before the event is sent); the visibility with its signal.
        window_->installEventFilter(this);
        connect(window_, &QWindow::visibilityChanged, this, &WindowWatch::update);
    }
    update();
}

bool WindowWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Expose) {
        update();
    }
    // False lets the event go on to the window; true would swallow it.
    return false;
}

void WindowWatch::update() {
    const bool seen = shows(window_);
    if (seen != seen_) {
        seen_ = seen;
        Q_EMIT seenChanged();
    }
}

}  // namespace tunora::app
