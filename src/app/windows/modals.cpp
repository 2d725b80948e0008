#include "app/windows/modals.h"

#include <QQmlEngine>

namespace tunora::app {

Modals::Modals(QObject* parent) : QObject(parent) {}

Modals& Modals::instance() {
    static Modals* modals = new Modals(nullptr);
    return *modals;
}

Modals* Modals::create(QQmlEngine*, QJSEngine*) {
    Modals* modals = &instance();
    QQmlEngine::setObjectOwnership(modals, QQmlEngine::CppOwnership);
    return modals;
}

}  // namespace tunora::app
