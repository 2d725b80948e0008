#include "app/startup/scene_graph.h"

#include "platform/core/log.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace tunora::app {

bool hasGraphicsDevice(const QString& devices) {
    const QDir dri(devices + QStringLiteral("/dri"));
    if (!dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty()) {
        return true;
    }
    return QFileInfo::exists(devices + QStringLiteral("/nvidiactl"));
}

void chooseSceneGraph() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
        hasGraphicsDevice()) {
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    static const Logger log("Startup");
    log.info(QStringLiteral("No graphics device: the window draws with the software scene graph"));
}

}  // namespace tunora::app
