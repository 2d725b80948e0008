// Entry point of the test executables: the environment every test expects,
// one Qt application object for the event loop, then GoogleTest.
#include <QCoreApplication>
#ifdef TUNORA_TEST_GUI
#include <QGuiApplication>
#endif
#ifdef TUNORA_TEST_WIDGETS
#include <QApplication>
#endif

#include <gtest/gtest.h>

extern "C" {
// Read by the sanitizer runtimes before main(); the suppressions name only
// system libraries (tests/lsan.supp).
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(TUNORA_TEST_WIDGETS)
    QApplication app(argc, argv);
#elif defined(TUNORA_TEST_GUI)
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
