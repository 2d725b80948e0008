#pragma once

// GradientBackground: the now-playing page's moving colour background. Four
// soft blobs circle over black (one circuit per `phase` from 0 to 1), added
// onto each other with clamping, under a veil that darkens towards the
// bottom. A new colour list fades in over the `fade` value (the view runs it
// from 0 to 1).
//
// The frame is painted into a small image (kFrame, 480 by 270) and shown
// stretched with smooth filtering: four radial gradients painted at full
// window size cost the software scene graph more than a frame's time, and a
// blurred background loses nothing at a quarter of its size. The item makes
// its own texture node, which both the software and the hardware scene
// graphs draw.
//
// Colours: a list is expanded to four (see expandColors). A new list that
// arrives during a fade starts from the colours on screen at that moment;
// a list equal to the one faded to, or an empty one, starts nothing. The
// first list fades in from the defaults.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSize>
#include <QVariantList>

#include <array>

namespace tunora::app {

class GradientBackground : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
    Q_PROPERTY(qreal fade READ fade WRITE setFade NOTIFY fadeChanged)

  public:
    static constexpr QSize kFrame{480, 270};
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
    void setFade(qreal fade);

    // deep purple 900, purple 800, indigo 900, black.
    static Four defaults();
    // The first four colours; fewer are filled up from the start of the
    // list, each again with its HSL lightness times 0.6; none: defaults().
    static Four expandColors(const QList<QColor>& colors);
    // The four blobs at motion value t in an area w by h.
    static std::array<Blob, 4> blobs(qreal t, qreal w, qreal h);
    // The colours on screen at a fade value.
    static Four mix(const Four& from, const Four& to, qreal fade);
    // One frame at the given size.
    static QImage paintFrame(const Four& colours, qreal t, QSize size = kFrame);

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
    // A new colour list was taken: the view runs the fade from 0 to 1.
    void fadeRequested();

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

  private:
    QVariantList given_;
    Four from_;
    Four to_;
    qreal phase_ = 0;
    qreal fade_ = 1;
    bool dirty_ = true;
};

}  // namespace tunora::app
