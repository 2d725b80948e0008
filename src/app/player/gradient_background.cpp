#include "app/player/gradient_background.h"

#include <QJSValue>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tunora::app {

namespace {

// Each blob's opacity replaces its colour's own alpha.
constexpr std::array<qreal, 4> kOpacity{0.8, 0.7, 0.6, 0.5};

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

}  // namespace

GradientBackground::GradientBackground(QQuickItem* parent) : QQuickItem(parent), from_(defaults()), to_(defaults()) {
    setFlag(ItemHasContents, true);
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

std::array<GradientBackground::Blob, 4> GradientBackground::blobs(qreal t, qreal w, qreal h) {
    const qreal a = 2 * std::numbers::pi * t;
    return {{
        {{(0.2 + 0.3 * std::sin(a)) * w, (0.2 + 0.2 * std::cos(a)) * h}, 0.8 * w, kOpacity[0]},
        {{(0.8 - 0.3 * std::cos(a + 1)) * w, (0.3 + 0.25 * std::sin(a + 1)) * h}, 0.7 * w, kOpacity[1]},
        {{(0.5 + 0.35 * std::sin(a + 2)) * w, (0.7 + 0.2 * std::cos(a + 2)) * h}, 0.9 * w, kOpacity[2]},
        {{(0.3 - 0.2 * std::cos(a + 3)) * w, (0.8 + 0.15 * std::sin(a + 3)) * h}, 0.6 * w, kOpacity[3]},
    }};
}

GradientBackground::Four GradientBackground::mix(const Four& from, const Four& to, qreal fade) {
    Four mixed;
    for (std::size_t k = 0; k < 4; ++k) {
        mixed[k] = lerp(from[k], to[k], std::clamp(fade, 0.0, 1.0));
    }
    return mixed;
}

QImage GradientBackground::paintFrame(const Four& colours, qreal t, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Added onto what lies below, clamped at full intensity.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const auto placed = blobs(t, size.width(), size.height());
    for (std::size_t k = 0; k < 4; ++k) {
        const Blob& blob = placed[k];
        QColor inner = colours[k];
        inner.setAlphaF(float(blob.opacity));
        QColor outer = inner;
        outer.setAlphaF(0);
        QRadialGradient gradient(blob.centre, blob.radius);
        gradient.setColorAt(0, inner);
        gradient.setColorAt(1, outer);
        painter.setBrush(gradient);
        painter.drawEllipse(blob.centre, blob.radius, blob.radius);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QLinearGradient veil(0, 0, 0, size.height());
    veil.setColorAt(0, QColor(0, 0, 0, 0));
    veil.setColorAt(0.6, QColor::fromRgbF(0, 0, 0, 0.3f));
    veil.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.fillRect(QRect(QPoint(0, 0), size), veil);
    return image;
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
    dirty_ = true;
    Q_EMIT fadeChanged();
    Q_EMIT fadeRequested();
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
    phase_ = phase;
    dirty_ = true;
    Q_EMIT phaseChanged();
    update();
}

void GradientBackground::setFade(qreal fade) {
    fade = std::clamp(fade, 0.0, 1.0);
    if (fade == fade_) {
        return;
    }
    fade_ = fade;
    dirty_ = true;
    Q_EMIT fadeChanged();
    update();
}

QSGNode* GradientBackground::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (width() <= 0 || height() <= 0 || window() == nullptr) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        dirty_ = true;
    }
    if (dirty_) {
        dirty_ = false;
        node->setTexture(window()->createTextureFromImage(paintFrame(shown(), phase_)));
    }
    node->setRect(boundingRect());
    return node;
}

}  // namespace tunora::app
