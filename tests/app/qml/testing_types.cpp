#include "qml/testing_types.h"

#include "qml/test_kit.h"

#include <QQmlEngine>

namespace tunora::app::test {

void registerTestingTypes() {
    static const bool registered = [] {
        qmlRegisterType<TestKit>("Tunora.Testing", 1, 0, "TestKit");
        return true;
    }();
    (void)registered;
}

}  // namespace tunora::app::test
