#pragma once

// Which scene graph draws the window. Without a graphics device OpenGL is a
// software rasteriser (Mesa's llvmpipe): it maps some 80 MB, compiles its
// shaders with LLVM at the first frame and draws every frame on the
// processor, where Qt's software scene graph draws the same window for a
// fraction of that. The views keep a look of their own where shader effects
// do not run.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QQuickWindow;
class QWindow;

namespace tunora::app {

// True when `devices` (normally "/dev") holds a GPU's device: a DRI node or
// NVIDIA's control device.
bool hasGraphicsDevice(const QString& devices = QStringLiteral("/dev"));

// Before the first window: the software scene graph on a machine without a
// graphics device, unless QT_QUICK_BACKEND or QSG_RHI_BACKEND names one.
void chooseSceneGraph();

// FramePacer: holds a window's frames to one per refresh interval. On the
// software scene graph nothing waits for the screen between frames: each
// request for one (an animation's tick, the playing position's report, the
// moving background's step, each on its own timer) draws a frame of its
// own, some 90 a second where the screen shows 60, each repainting what
// changed since the last. The pacer lets a request through once an interval
// has passed since the last frame began and holds an earlier one until
// then: what changes meanwhile is drawn in that one frame. A request within
// kSlack of its time passes, as the animations' ticks come a little more
// often than a 60 Hz screen's frames.
class FramePacer final : public QObject {
  public:
    // Nanoseconds of a steady clock.
    using Clock = std::function<qint64()>;
    static constexpr qint64 kSlack = 2'000'000;

    // Paces `window`'s update requests (QEvent::UpdateRequest) to
    // `interval` nanoseconds; the pacer is the window's child.
    FramePacer(QWindow* window, qint64 interval, Clock clock = {});

    qint64 interval() const { return interval_; }
    // Whether a request is held for its time.
    bool holding() const { return due_.isActive(); }
    // Delivers the held request now: what the pacer's timer does at its
    // time.
    void release();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWindow* window_;
    qint64 interval_;
    Clock clock_;
    QElapsedTimer steady_;
    // When the last frame's request went through; none before the first.
    std::optional<qint64> lastFrame_;
    QTimer due_;
};

// On the software scene graph, paces the window's frames to its screen's
// refresh rate (60 a second where the screen tells none); elsewhere the
// graphics API's swap waits for the screen and nothing is done.
void paceSoftwareFrames(QQuickWindow* window);

}  // namespace tunora::app
