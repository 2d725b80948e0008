/*
 * Makes the C++ fakes available to QML test cases by registering them, under their class names, as
 * creatable types of one module.
 */
#include "qml/testing_types.h"

#include "qml/fake_playback.h"
#include "qml/keyed_rows_fixture.h"
#include "qml/loopback_service.h"
#include "qml/search_fakes.h"
#include "qml/test_kit.h"

#include <QQmlEngine>

namespace tunora::app::test {

void registerTestingTypes() {
    // The static initialiser runs once per process, although the test setup calls this function
    // for each engine it is given.
    static const bool registered = [] {
        qmlRegisterType<LoopbackMusicService>("Tunora.Testing", 1, 0, "LoopbackMusicService");
        qmlRegisterType<FakePlayback>("Tunora.Testing", 1, 0, "FakePlayback");
        qmlRegisterType<FakeSearchService>("Tunora.Testing", 1, 0, "FakeSearchService");
        qmlRegisterType<ActionRecorder>("Tunora.Testing", 1, 0, "ActionRecorder");
        qmlRegisterType<TestKit>("Tunora.Testing", 1, 0, "TestKit");
        qmlRegisterType<KeyedRowsFixture>("Tunora.Testing", 1, 0, "KeyedRowsFixture");
        return true;
    }();
    (void)registered;
}

}  // namespace tunora::app::test
