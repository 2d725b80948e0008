#pragma once

// WindowRules: the placing rules of the option windows and the popup, for
// QML ("WindowRules" in Tunora.Views). Stateless.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QSizeF>

namespace tunora::app {

class WindowRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The anchored options popup's top-left corner in a program window of
    // this size (see options_popup_rules.h).
    Q_INVOKABLE QPointF optionsPopupPosition(double windowWidth, double windowHeight, QPointF anchorPosition,
                                             QSizeF anchorSize) const;
};

}  // namespace tunora::app
