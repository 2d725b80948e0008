// Entry point of the Qt Quick Test cases (tests/app/qml/tst_*.qml): the
// program's QML modules registered as the program registers them, and its
// own item actions given, on the offscreen platform with the software
// renderer. Each tst_*.qml file is its own CTest test (run with -input
// <file>).
//
// Fakes a case needs are QML types in the module "Tunora.Testing" (C++ in
// this folder, registered by TestSetup below), so no test reaches a network
// address but a loopback one.
#include "app/startup/qml_types.h"
#include "program_actions.h"
#include "qml/testing_types.h"

#include <QQmlEngine>
#include <QtQuickTest>

using namespace Qt::Literals::StringLiterals;

extern "C" {
// Read by the sanitizer runtimes before main(); the suppressions name only
// system libraries (tests/lsan.supp).
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

class TestSetup : public QObject {
    Q_OBJECT
  public:
    TestSetup() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }

  public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        tunora::app::registerQmlTypes();
        tunora::app::test::registerTestingTypes();
        engine->addImportPath(u"qrc:/"_s);
    }

  private:
    // The views act through the program's own actions, as in the program,
    // unless a case installs its own.
    tunora::app::ProgramActions programActions_;
};

QUICK_TEST_MAIN_WITH_SETUP(tunora_qml, TestSetup)

#include "qml_test_main.moc"
