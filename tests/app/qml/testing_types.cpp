#include "qml/testing_types.h"

#include <QQmlEngine>

namespace tunora::app::test {

void registerTestingTypes() {
    static const bool registered = [] {
        // Fakes register here, e.g.
        // qmlRegisterType<FakeThing>("Tunora.Testing", 1, 0, "FakeThing");
        return true;
    }();
    (void)registered;
}

}  // namespace tunora::app::test
