// The program's entry point: everything else is start-up's.
#include "app/startup/startup.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tunora"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tunora"));
    return tunora::app::runProgram(tunora::app::StartupOptions::fromEnvironment());
}
