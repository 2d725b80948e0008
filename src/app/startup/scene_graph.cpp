/*
 * Picks software drawing when no graphics device is found, and then holds that window's frames to
 * the screen's rate. chooseSceneGraph() has to run before the first window is made, since Qt fixes
 * the graphics API then; paceSoftwareFrames() looks at the window's actual API afterwards.
 * FramePacer filters the window's update requests, letting one through when its time has come and
 * otherwise replacing it with a timed one.
 */
#include "app/startup/scene_graph.h"

#include "platform/core/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tunora::app {

bool hasGraphicsDevice(const QString& devices) {
    const QDir dri(devices + QStringLiteral("/dri"));
    // Device nodes are neither plain files nor directories, so QDir lists them only with the
    // System flag.
    if (!dri.entryList({QStringLiteral("card*"), QStringLiteral("renderD*")}, QDir::System | QDir::Files).isEmpty()) {
        return true;
    }
    return QFileInfo::exists(devices + QStringLiteral("/nvidiactl"));
}

void chooseSceneGraph() {
    // A variable that is set, even to nothing, leaves the choice to Qt.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND") ||
        hasGraphicsDevice()) {
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    static const Logger log("Startup");
    log.info(QStringLiteral("No graphics device: the window draws with the software scene graph"));
}

FramePacer::FramePacer(QWindow* window, qint64 interval, Clock clock)
    : QObject(window), window_(window), interval_(std::max<qint64>(1, interval)), clock_(std::move(clock)) {
    // steady_ only runs when the caller gives no clock; times are in nanoseconds.
    if (!clock_) {
        steady_.start();
        clock_ = [this] { return steady_.nsecsElapsed(); };
    }
    due_.setSingleShot(true);
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &FramePacer::release);
    window_->installEventFilter(this);
}

void FramePacer::release() {
    due_.stop();
    // Through the filter, which lets it pass now that its time has come.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest) {
        return false;
    }
    const qint64 now = clock_();
    // With an interval of 16,666,667 ns and 10,000,000 ns gone since the last frame, 6,666,667 ns
    // remain. The first frame has nothing to wait for.
    const qint64 wait = lastFrame_ ? *lastFrame_ + interval_ - now : 0;
    if (wait <= kSlack || wait > interval_) {
        // Its time, or a clock that went back: the frame is drawn now.
        due_.stop();
        lastFrame_ = now;
        return false;
    }
    if (!due_.isActive()) {
        // Rounded up to whole milliseconds, 6,666,667 ns to 7 ms, so the timer does not aim short
        // of the due time. Requests that come while it runs are swallowed, and release() sends one
        // for them all.
        due_.start(int((wait + 999'999) / 1'000'000));
    }
    return true;
}

void paceSoftwareFrames(QQuickWindow* window) {
    if (window == nullptr || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        return;
    }
    const QScreen* screen = window->screen();
    // A missing screen or a rate below 1 counts as 60 Hz, which gives 16,666,667 ns a frame.
    const qreal rate = screen != nullptr && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
    // The window is the pacer's parent and deletes it.
    new FramePacer(window, qint64(std::llround(1e9 / rate)));
}

}  // namespace tunora::app
