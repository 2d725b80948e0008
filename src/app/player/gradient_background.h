#pragma once

// GradientBackground: the now-playing page's moving colour background. Four
// soft blobs circle over black (one circuit per `phase` from 0 to 1), added
// onto each other with clamping, under a veil that darkens towards the
// bottom. A new colour list fades in over `fadeDuration`.
//
// The item runs its own motion: while `running`, `phase` follows the time
// run so far (one circuit per `cycle`), and the fade follows the time since
// its colours came. Both advance in steps of kStep, not on every frame the
// window draws: the blobs drift slowly and are blurred, so a new picture
// 20 times a second looks the same as one per frame (a step moves no pixel
// by more than a few levels of 255), and each new picture
// repaints the whole window on the software scene graph. The step timer
// runs only while the motion runs or a fade is under way (`stepping`).
//
// The frame is painted into a small image (kFrame's pixels, in the item's
// own aspect ratio: frameFor) and stretched to the item, by the same factor
// across and down, so the blobs stay round: four radial gradients painted at full window size cost more than a
// frame's time, and a blurred background loses nothing at an eighth of its
// size. Where the scene graph has a GPU path the small image is the
// texture and the renderer scales it; on the software scene graph the item
// stretches it to its own pixel size straight into the window's pixels,
// only within the region each frame repaints (stretchInto), one rectangle
// of it at a time.
//
// Colours: a list is expanded to four (see expandColors). A new list that
// arrives during a fade starts from the colours on screen at that moment;
// a list equal to the one faded to, or an empty one, starts nothing. The
// first list fades in from the defaults.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <QVariantList>

#include <QTimer>

#include <array>
#include <functional>

namespace tunora::app {

class GradientBackground : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(qreal fade READ fade WRITE setFade NOTIFY fadeChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int cycle READ cycle WRITE setCycle NOTIFY cycleChanged)
    Q_PROPERTY(int fadeDuration READ fadeDuration WRITE setFadeDuration NOTIFY fadeDurationChanged)
    Q_PROPERTY(bool stepping READ stepping NOTIFY steppingChanged)

  public:
    static constexpr QSize kFrame{240, 135};
    // The motion's and the fade's step, in milliseconds.
    static constexpr int kStep = 50;
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    using Four = std::array<QColor, 4>;

    struct Blob {
        QPointF centre;
        qreal radius = 0;
        qreal opacity = 0;
    };

    explicit GradientBackground(QQuickItem* parent = nullptr);

    QVariantList colors() const { return given_; }
    void setColors(const QVariantList& colors);
    qreal phase() const { return phase_; }
    void setPhase(qreal phase);
    qreal fade() const { return fade_; }
    // An explicit fade value; it ends a fade under way.
    void setFade(qreal fade);
    bool running() const { return running_; }
    void setRunning(bool running);
    int cycle() const { return cycle_; }
    void setCycle(int milliseconds);
    int fadeDuration() const { return fadeDuration_; }
    void setFadeDuration(int milliseconds);
    bool stepping() const { return timer_.isActive(); }
    // What each tick of the step timer does: the motion and the fade to
    // the clock's time.
    void step();
    // Replaces the steady clock (tests); the motion so far is kept.
    void setClock(Clock clock);

    // deep purple 900, purple 800, indigo 900, black.
    static Four defaults();
    // The first four colours; fewer are filled up from the start of the
    // list, each again with its HSL lightness times 0.6; none: defaults().
    static Four expandColors(const QList<QColor>& colors);
    // The colours on screen at a fade value.
    static Four mix(const Four& from, const Four& to, qreal fade);
    // The pixel kernels (gradient_frame.cpp), pure functions of their
    // arguments, which the item and the benchmarks call.
    // The small frame's size for an item of `area`: about kFrame's number
    // of pixels, in the area's aspect ratio (kFrame itself at 16:9, and for
    // an empty area).
    static QSize frameFor(QSizeF area);
    // The four blobs at motion value t in an area w by h.
    static std::array<Blob, 4> blobs(qreal t, qreal w, qreal h);
    // One frame at the given size.
    static QImage paintFrame(const Four& colours, qreal t, QSize size = kFrame);
    // An opaque `frame` stretched to `size` with bilinear filtering, pixel
    // centres on pixel centres and the edges held (as a GPU's linear filter
    // samples a clamped texture).
    static QImage stretch(const QImage& frame, QSize size);
    // The pixels of that stretched picture lying in `parts` (in its own
    // pixels) written into `device` (32-bit pixels, not shared) with the
    // picture's first pixel at `at`; what falls outside the device is cut.
    static void stretchInto(const QImage& frame, QSize size, QImage& device, QPoint at, const QRegion& parts);
    // The software picture drawn into `rect` under `transform`, within the
    // device region `region` (none: all of the rect), one rectangle of it
    // at a time: the raster engine copies each as plain lines, where a
    // region of many rectangles would be filled span by span.
    static void drawPicture(QPainter& painter, const QImage& picture, const QRectF& rect, const QTransform& transform,
                            const QRegion& region);

    Four shown() const { return mix(from_, to_, fade_); }
    // Colour k of the frame on screen now.
    Q_INVOKABLE QColor shownColour(int k) const;
    // The colour of a list entry: a colour, or a colour's text ("#rrggbb",
    // a name); invalid for anything else.
    static QColor colourOf(const QVariant& value);
    Four target() const { return to_; }

  Q_SIGNALS:
    void colorsChanged();
    void phaseChanged();
    void fadeChanged();
    void runningChanged();
    void cycleChanged();
    void fadeDurationChanged();
    void steppingChanged();
    // A new colour list was taken: its fade from 0 to 1 begins.
    void fadeRequested();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

  private:
    void updateStepping();

    QVariantList given_;
    Four from_;
    Four to_;
    qreal phase_ = 0;
    qreal fade_ = 1;
    bool running_ = false;
    int cycle_ = 8000;
    int fadeDuration_ = 800;
    // The time the motion has run, and the clock's time it was last
    // advanced to.
    qint64 motionRun_ = 0;
    qint64 motionAt_ = 0;
    // The clock's time the fade under way began; negative: none.
    qint64 fadeFrom_ = -1;
    Clock clock_;
    QTimer timer_;
    bool dirty_ = true;
    // The software scene graph's picture is the stretched frame, valid for
    // one pixel size.
    QSize stretchedTo_;
    // The GPU path's texture size, for the item's size it was painted at.
    QSize framed_;
};

}  // namespace tunora::app
