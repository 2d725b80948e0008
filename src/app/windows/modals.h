#pragma once

// Modals: the openers of the option windows, sheets and short messages, as
// the window sees them. C++ asks through its signals; the window's
// ModalHost.qml opens what is asked for on the program window, so a message
// or a sheet outlives the view that asked for it.

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

class Modals : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    // Not default-constructible: QML takes the process-wide one.
    explicit Modals(QObject* parent);
    static Modals& instance();
    static Modals* create(QQmlEngine* qml, QJSEngine* js);

  Q_SIGNALS:
    // `item` carries the item's Value (see value_variant.h).
    void songWindowRequested(const QVariant& item);
    void playlistWindowRequested(const QVariant& item);
    void messageRequested(const QString& text);
};

}  // namespace tunora::app
