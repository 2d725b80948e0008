#include "qml/testing_types.h"

#include "qml/search_fakes.h"

#include <QQmlEngine>

namespace tunora::app::test {

void registerTestingTypes() {
    static const bool registered = [] {
        // Fakes register here, e.g.
        // qmlRegisterType<FakeThing>("Tunora.Testing", 1, 0, "FakeThing");
        qmlRegisterType<FakeSearchService>("Tunora.Testing", 1, 0, "FakeSearchService");
        qmlRegisterType<ActionRecorder>("Tunora.Testing", 1, 0, "ActionRecorder");
        return true;
    }();
    (void)registered;
}

}  // namespace tunora::app::test
