// The program's entry point: everything else is start-up's.
#include "app/startup/scene_graph.h"
#include "app/startup/startup.h"
#include "platform/core/heap.h"
#include "platform/core/log_sink.h"

#include <QApplication>

int main(int argc, char** argv) {
    tunora::keepFreedMemoryForReuse();
    // Before Qt has anything to say: no log line waits for stderr.
    tunora::installLogSink();
    // The desktop's file dialogs are widgets, so the application is one.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tunora"));
    QApplication::setOrganizationName(QStringLiteral("Tunora"));
    tunora::app::chooseSceneGraph();
    return tunora::app::runProgram(tunora::app::StartupOptions::fromEnvironment());
}
