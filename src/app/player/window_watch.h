#pragma once

// WindowWatch: whether the window an item lies in shows anything now, for
// the parts that move (a marquee, a glow, a spinner, the moving
// background) to stand still while it does not. Attached to an item
// (`WindowWatch.seen`), it follows the item's window as it changes: seen
// while that window is shown, not minimised and exposed (a window that is
// hidden, minimised or wholly covered by others is told by the windowing
// system that it is not exposed). No window: not seen.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace tunora::app {

class WindowWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tunora::app::WindowWatch)
    QML_UNCREATABLE("WindowWatch is an attached property")
    Q_PROPERTY(bool seen READ seen NOTIFY seenChanged)

  public:
    explicit WindowWatch(QObject* attachee);
    static WindowWatch* qmlAttachedProperties(QObject* object) { return new WindowWatch(object); }

    bool seen() const { return seen_; }
    // Whether `window` shows anything now (false for none).
    static bool shows(const QWindow* window);

  Q_SIGNALS:
    void seenChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow(QQuickWindow* window);
    void update();

    QPointer<QQuickItem> item_;
    QPointer<QQuickWindow> window_;
    bool seen_ = false;
};

}  // namespace tunora::app
