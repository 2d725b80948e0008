#pragma once

// ViewRules: the sizing rules of the shared views, for QML ("ViewRules" in
// Tunora.App). Stateless.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

namespace tunora::app {

class ViewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The address rewritten for a view `width` logical pixels wide at the
    // pixel ratio `dp` (see getEnhancedImage); width <= 0 means none.
    Q_INVOKABLE QString enhancedImage(const QString& url, double dp, double width) const;
    // An image's source for an address from outside: the address when it is
    // http(s), else "" (see loadableImageUrl).
    Q_INVOKABLE QString imageSource(const QString& url) const;
    // A song's artwork addresses, tried in order.
    Q_INVOKABLE QStringList thumbnailChain(const QString& url, double dp, double width) const;
    Q_INVOKABLE int cardHeight(double availableWidth) const;
    Q_INVOKABLE bool atScrollEnd(double pixels, double maxExtent) const;
};

}  // namespace tunora::app
