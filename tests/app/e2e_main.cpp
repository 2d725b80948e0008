// The end-to-end tests' main(): the program's application object and names,
// as its own main() makes them.
#include <QApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

int main(int argc, char** argv) {
    // The program's application object and names, as its main() makes them.
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tunora"_s);
    QApplication::setOrganizationName(u"Tunora"_s);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
