#include "app/player/gradient_background.h"

#include <QElapsedTimer>
#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace tunora::app {

namespace {

QColor darker(const QColor& colour) {
    const QColor hsl = colour.toHsl();
    const float lightness = std::clamp(hsl.lightnessF() * 0.6f, 0.0f, 1.0f);
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF()).toRgb();
}

QColor lerp(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The software scene graph's picture: the small frame stretched to the
// item's pixel size. Where the window's pixels are an image the picture
// covers one to one (the usual case: an untransformed item, fully opaque),
// it is stretched straight into the repainted region; otherwise the
// stretched picture is made once per frame and drawn through drawPicture.
// Either way only the region the renderer repaints is written (often many
// rectangles while a list scrolls over the picture).
class PictureNode final : public QSGRenderNode {
  public:
    explicit PictureNode(QQuickWindow* window) : window_(window) {}

    void setFrame(QImage frame, QSize pixels) {
        frame_ = std::move(frame);
        pixels_ = pixels;
        picture_ = QImage();
        markDirty(QSGNode::DirtyMaterial);
    }
    void setRect(const QRectF& rect) {
        if (rect != rect_) {
            rect_ = rect;
            markDirty(QSGNode::DirtyGeometry);
        }
    }

    StateFlags changedStates() const override { return {}; }
    // Opaque while drawn at full opacity: the renderer then draws nothing
    // that lies under the picture (the page's own colour, the shell that
    // the page covers).
    RenderingFlags flags() const override {
        return inheritedOpacity() >= 1 ? RenderingFlags(BoundedRectRendering | OpaqueRendering)
                                       : RenderingFlags(BoundedRectRendering);
    }
    QRectF rect() const override { return rect_; }

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (painter == nullptr || frame_.isNull() || pixels_.isEmpty()) {
            return;
        }
        const QRegion* given = state->clipRegion();
        const QRegion region = given != nullptr ? *given : QRegion();
        const QTransform transform = matrix()->toTransform();
        if (const std::optional<QPoint> at = placedOneToOne(*painter, transform)) {
            QImage& device = *static_cast<QImage*>(painter->device());
            const QRect placed(*at, pixels_);
            GradientBackground::stretchInto(frame_, pixels_, device, *at,
                                            (region.isEmpty() ? QRegion(placed) : region).translated(-*at));
            return;
        }
        if (picture_.isNull()) {
            picture_ = GradientBackground::stretch(frame_, pixels_);
        }
        painter->setOpacity(inheritedOpacity());
        GradientBackground::drawPicture(*painter, picture_, rect_, transform, region);
    }

  private:
    // Where the picture's first pixel lands on the painter's image when
    // its pixels are the image's one to one and may simply be written
    // there: an opaque picture, an image of 32-bit pixels owned by its
    // painter alone, a whole-pixel move and no scaling.
    std::optional<QPoint> placedOneToOne(const QPainter& painter, const QTransform& transform) const {
        QPaintDevice* target = painter.device();
        if (inheritedOpacity() < 1 || target == nullptr || target->devType() != QInternal::Image) {
            return std::nullopt;
        }
        const auto* image = static_cast<const QImage*>(target);
        if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
            !image->isDetached() || image->devicePixelRatio() != 1 || painter.viewTransformEnabled() ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
            return std::nullopt;
        }
        // With no view transform and an image at one device pixel a pixel,
        // the item's transform takes its pixels to the image's.
        if (transform.type() > QTransform::TxTranslate) {
            return std::nullopt;
        }
        const QRectF placed = transform.mapRect(rect_);
        const QPoint corner(int(std::lround(placed.x())), int(std::lround(placed.y())));
        if (std::abs(placed.x() - corner.x()) > 1e-6 || std::abs(placed.y() - corner.y()) > 1e-6 ||
            placed.size() != QSizeF(pixels_)) {
            return std::nullopt;
        }
        return corner;
    }

    QQuickWindow* window_;
    QImage frame_;
    QSize pixels_;
    // The stretched picture, made when it must be drawn through a painter.
    QImage picture_;
    QRectF rect_;
};

qint64 steadyMilliseconds() {
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

}  // namespace

GradientBackground::GradientBackground(QQuickItem* parent)
    : QQuickItem(parent), from_(defaults()), to_(defaults()), clock_(steadyMilliseconds) {
    setFlag(ItemHasContents, true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kStep);
    connect(&timer_, &QTimer::timeout, this, &GradientBackground::step);
    motionAt_ = clock_();
}

GradientBackground::Four GradientBackground::defaults() {
    return {QColor(0x31, 0x1b, 0x92), QColor(0x6a, 0x1b, 0x9a), QColor(0x1a, 0x23, 0x7e), QColor(0, 0, 0)};
}

GradientBackground::Four GradientBackground::expandColors(const QList<QColor>& colors) {
    if (colors.isEmpty()) {
        return defaults();
    }
    Four four;
    const qsizetype n = colors.size();
    for (qsizetype i = 0; i < 4; ++i) {
        four[std::size_t(i)] = i < n ? colors[i] : darker(colors[i % n]);
    }
    return four;
}

GradientBackground::Four GradientBackground::mix(const Four& from, const Four& to, qreal fade) {
    Four mixed;
    for (std::size_t k = 0; k < 4; ++k) {
        mixed[k] = lerp(from[k], to[k], std::clamp(fade, 0.0, 1.0));
    }
    return mixed;
}

void GradientBackground::setColors(const QVariantList& colors) {
    QList<QColor> list;
    for (const QVariant& value : colors) {
        const QColor colour = colourOf(value);
        if (colour.isValid()) {
            list.append(colour);
        }
    }
    given_ = colors;
    Q_EMIT colorsChanged();
    if (list.isEmpty()) {
        return;
    }
    const Four next = expandColors(list);
    if (next == to_) {
        return;
    }
    // From what is on screen now, not from the last target.
    from_ = shown();
    to_ = next;
    fade_ = 0;
    fadeFrom_ = clock_();
    dirty_ = true;
    Q_EMIT fadeChanged();
    Q_EMIT fadeRequested();
    updateStepping();
    update();
}

QColor GradientBackground::shownColour(int k) const { return k >= 0 && k < 4 ? shown()[std::size_t(k)] : QColor(); }

QColor GradientBackground::colourOf(const QVariant& value) {
    const QVariant plain =
        value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (plain.metaType() == QMetaType::fromType<QColor>()) {
        return plain.value<QColor>();
    }
    if (plain.metaType() == QMetaType::fromType<QString>()) {
        return QColor::fromString(plain.toString());
    }
    return {};
}

void GradientBackground::setPhase(qreal phase) {
    if (phase == phase_) {
        return;
    }
    // The motion goes on from here.
    motionRun_ = qint64(std::llround(phase * cycle_));
    motionAt_ = clock_();
    phase_ = phase;
    dirty_ = true;
    Q_EMIT phaseChanged();
    update();
}

void GradientBackground::setFade(qreal fade) {
    if (fadeFrom_ >= 0) {
        fadeFrom_ = -1;
        updateStepping();
    }
    fade = std::clamp(fade, 0.0, 1.0);
    if (fade == fade_) {
        return;
    }
    fade_ = fade;
    dirty_ = true;
    Q_EMIT fadeChanged();
    update();
}

void GradientBackground::setRunning(bool running) {
    if (running == running_) {
        return;
    }
    // The time up to now counts only while it ran.
    step();
    running_ = running;
    motionAt_ = clock_();
    Q_EMIT runningChanged();
    updateStepping();
}

void GradientBackground::setCycle(int milliseconds) {
    milliseconds = std::max(1, milliseconds);
    if (milliseconds == cycle_) {
        return;
    }
    step();
    // The blobs stay where they are; the new cycle applies from here.
    motionRun_ = qint64(std::llround(phase_ * milliseconds));
    cycle_ = milliseconds;
    Q_EMIT cycleChanged();
}

void GradientBackground::setFadeDuration(int milliseconds) {
    milliseconds = std::max(0, milliseconds);
    if (milliseconds == fadeDuration_) {
        return;
    }
    fadeDuration_ = milliseconds;
    Q_EMIT fadeDurationChanged();
    step();
}

void GradientBackground::setClock(Clock clock) {
    step();
    clock_ = std::move(clock);
    motionAt_ = clock_();
    if (fadeFrom_ >= 0) {
        fadeFrom_ = motionAt_ - qint64(std::llround(fade_ * fadeDuration_));
    }
}

void GradientBackground::step() {
    const qint64 now = clock_();
    if (running_) {
        motionRun_ = (motionRun_ + std::max<qint64>(0, now - motionAt_)) % cycle_;
        const qreal phase = qreal(motionRun_) / cycle_;
        if (phase != phase_) {
            phase_ = phase;
            dirty_ = true;
            Q_EMIT phaseChanged();
            update();
        }
    }
    motionAt_ = now;
    if (fadeFrom_ >= 0) {
        const qreal fade =
            fadeDuration_ > 0 ? std::clamp(qreal(now - fadeFrom_) / fadeDuration_, qreal(0), qreal(1)) : qreal(1);
        if (fade >= 1) {
            fadeFrom_ = -1;
        }
        if (fade != fade_) {
            fade_ = fade;
            dirty_ = true;
            Q_EMIT fadeChanged();
            update();
        }
        if (fadeFrom_ < 0) {
            updateStepping();
        }
    }
}

void GradientBackground::updateStepping() {
    const bool wanted = running_ || fadeFrom_ >= 0;
    if (wanted == timer_.isActive()) {
        return;
    }
    if (wanted) {
        timer_.start();
    } else {
        timer_.stop();
    }
    Q_EMIT steppingChanged();
}

QSGNode* GradientBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    if (width() <= 0 || height() <= 0 || window() == nullptr) {
        delete old;
        return nullptr;
    }
    const QSize pixels = (size() * window()->effectiveDevicePixelRatio()).toSize();
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = static_cast<PictureNode*>(old);
        if (node == nullptr) {
            node = new PictureNode(window());
            dirty_ = true;
        }
        if (pixels != stretchedTo_) {
            dirty_ = true;
        }
        if (dirty_ && !pixels.isEmpty()) {
            dirty_ = false;
            stretchedTo_ = pixels;
            node->setFrame(paintFrame(shown(), phase_, frameFor(size())), pixels);
        }
        node->setRect(boundingRect());
        return node;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        dirty_ = true;
    }
    const QSize framed = frameFor(size());
    if (dirty_ || framed != framed_) {
        dirty_ = false;
        framed_ = framed;
        QSGTexture* texture = window()->createTextureFromImage(paintFrame(shown(), phase_, framed));
        node->setTexture(texture);
        node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    }
    node->setRect(boundingRect());
    return node;
}

}  // namespace tunora::app
