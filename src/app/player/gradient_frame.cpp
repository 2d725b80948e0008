// The background's pixel kernels: the small frame painted by hand, and its
// bilinear stretch to the item's pixels, whole or only within the region a
// frame repaints. The QML item (gradient_background.cpp) runs the motion and
// the fades and hands these its frames.
#include "app/player/gradient_background.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

namespace tunora::app {

namespace {

// Each blob's opacity replaces its colour's own alpha.
constexpr std::array<qreal, 4> kOpacity{0.8, 0.7, 0.6, 0.5};

// a and b mixed bytewise, b weighing `w` of 256: two channels at a time
// in each half of the word, none of which can overflow into the next.
inline std::uint32_t mixPixel(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t redBlue = (((a & 0xff00ffu) * v + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const std::uint32_t alphaGreen = (((a >> 8) & 0xff00ffu) * v + ((b >> 8) & 0xff00ffu) * w) & 0xff00ff00u;
    return redBlue | alphaGreen;
}

// Where each target pixel samples a line of `from` pixels: the first of
// the two neighbours and the second's weight (of 256).
struct Taps {
    std::vector<int> first;
    std::vector<std::uint32_t> weight;
};

Taps tapsFor(int from, int to) {
    Taps taps{std::vector<int>(std::size_t(to)), std::vector<std::uint32_t>(std::size_t(to))};
    const int last = std::max(0, from - 2);
    for (int i = 0; i < to; ++i) {
        const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, double(from - 1));
        const int first = std::min(int(at), last);
        taps.first[std::size_t(i)] = first;
        taps.weight[std::size_t(i)] = from > 1 ? std::uint32_t(std::lround((at - first) * 256)) : 0;
    }
    return taps;
}

// The taps for a stretch, kept from the last one of the same sizes: every
// repaint stretches the same frame size to the same picture size.
const Taps& cachedTaps(int from, int to, bool across) {
    struct Kept {
        int from = -1;
        int to = -1;
        Taps taps;
    };
    thread_local std::array<Kept, 2> kept;
    Kept& slot = kept[across ? 0 : 1];
    if (slot.from != from || slot.to != to) {
        slot = {from, to, tapsFor(from, to)};
    }
    return slot.taps;
}

// One source line stretched across target columns [left, left + width):
// each target pixel mixes the two source pixels its tap names, byte by
// byte, as mixPixel does. `weights` holds, for each of those columns, the
// first pixel's weight four times and then the second's four times.
void stretchLine(const std::uint32_t* pixels, const Taps& across, int right, const std::uint16_t* weights, int left,
                 int width, std::uint32_t* into) {
    int i = 0;
#if defined(__SSE2__)
    // Two target pixels at a time: each pair of source pixels is widened
    // to 16 bits a byte, weighed, and its halves summed; the sum of a byte
    // is at most 255 * 256, so it stays within 16 bits.
    if (right == 1) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 2 <= width; i += 2) {
            const auto x = std::size_t(left + i);
            const __m128i first =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + across.first[x])), zero);
            const __m128i second = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + across.first[x + 1])), zero);
            const __m128i a =
                _mm_mullo_epi16(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + std::size_t(i) * 8)));
            const __m128i b = _mm_mullo_epi16(
                second, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + std::size_t(i + 1) * 8)));
            const __m128i sums =
                _mm_unpacklo_epi64(_mm_add_epi16(a, _mm_srli_si128(a, 8)), _mm_add_epi16(b, _mm_srli_si128(b, 8)));
            const __m128i bytes = _mm_srli_epi16(sums, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(into + i), _mm_packus_epi16(bytes, bytes));
        }
    }
#else
    (void)weights;
#endif
    for (; i < width; ++i) {
        const auto x = std::size_t(left + i);
        const int first = across.first[x];
        into[i] = mixPixel(pixels[first], pixels[first + right], across.weight[x]);
    }
}

// A target line between two stretched lines: byte by byte
// (base + delta * w) >> 8, in 16-bit arithmetic that wraps (see
// stretchInto). Plain enough for the compiler to do many bytes at a time.
[[gnu::always_inline]] inline void mixLines(const std::uint16_t* base, const std::uint16_t* delta, std::uint16_t w,
                                            std::uint8_t* out, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = std::uint8_t(std::uint16_t(base[i] + std::uint16_t(delta[i] * w)) >> 8);
    }
}

void mixLinesPlain(const std::uint16_t* base, const std::uint16_t* delta, std::uint16_t w, std::uint8_t* out,
                   std::size_t bytes) {
    mixLines(base, delta, w, out, bytes);
}

using MixLines = void (*)(const std::uint16_t*, const std::uint16_t*, std::uint16_t, std::uint8_t*, std::size_t);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop compiled for 32 bytes a step, where the processor has them.
__attribute__((target("avx2"))) void mixLinesWide(const std::uint16_t* base, const std::uint16_t* delta,
                                                  std::uint16_t w, std::uint8_t* out, std::size_t bytes) {
    mixLines(base, delta, w, out, bytes);
}

MixLines lineMixer() {
    static const MixLines chosen = __builtin_cpu_supports("avx2") ? &mixLinesWide : &mixLinesPlain;
    return chosen;
}
#else
MixLines lineMixer() { return &mixLinesPlain; }
#endif

}  // namespace

std::array<GradientBackground::Blob, 4> GradientBackground::blobs(qreal t, qreal w, qreal h) {
    const qreal a = 2 * std::numbers::pi * t;
    return {{
        {{(0.2 + 0.3 * std::sin(a)) * w, (0.2 + 0.2 * std::cos(a)) * h}, 0.8 * w, kOpacity[0]},
        {{(0.8 - 0.3 * std::cos(a + 1)) * w, (0.3 + 0.25 * std::sin(a + 1)) * h}, 0.7 * w, kOpacity[1]},
        {{(0.5 + 0.35 * std::sin(a + 2)) * w, (0.7 + 0.2 * std::cos(a + 2)) * h}, 0.9 * w, kOpacity[2]},
        {{(0.3 - 0.2 * std::cos(a + 3)) * w, (0.8 + 0.15 * std::sin(a + 3)) * h}, 0.6 * w, kOpacity[3]},
    }};
}

QSize GradientBackground::frameFor(QSizeF area) {
    if (area.width() <= 0 || area.height() <= 0) {
        return kFrame;
    }
    const qreal budget = qreal(kFrame.width()) * kFrame.height();
    const qreal aspect = area.width() / area.height();
    return {std::max(1, qRound(std::sqrt(budget * aspect))), std::max(1, qRound(std::sqrt(budget / aspect)))};
}

QImage GradientBackground::paintFrame(const Four& colours, qreal t, QSize size) {
    // Painted here rather than through QPainter: the raster engine fills a
    // radial gradient of this many spans on its pool of threads, and waking
    // them (and waiting for them) on every step cost more than the frame.
    // What comes out is what four radial gradients, each from its colour at
    // the blob's opacity in its centre to nothing at its radius, added over
    // black with clamping and then darkened by the veil, would paint.
    QImage image(size, QImage::Format_RGB32);
    if (size.isEmpty()) {
        return image;
    }
    const int w = size.width();
    const int h = size.height();
    struct Tint {
        float x, y, inverseRadius;
        std::array<float, 3> centre;  // the colour at the centre, in levels of 255, premultiplied
    };
    const auto placed = blobs(t, w, h);
    std::array<Tint, 4> tints{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Blob& blob = placed[k];
        const auto weight = float(255 * blob.opacity);
        tints[k] = {float(blob.centre.x()),
                    float(blob.centre.y()),
                    blob.radius > 0 ? float(1 / blob.radius) : 0.0f,
                    {float(colours[k].redF()) * weight, float(colours[k].greenF()) * weight,
                     float(colours[k].blueF()) * weight}};
    }
    std::vector<float> red(static_cast<std::size_t>(w));
    std::vector<float> green(static_cast<std::size_t>(w));
    std::vector<float> blue(static_cast<std::size_t>(w));
    std::vector<float> across(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        across[std::size_t(x)] = float(x) + 0.5f;
    }
    for (int y = 0; y < h; ++y) {
        std::fill(red.begin(), red.end(), 0.0f);
        std::fill(green.begin(), green.end(), 0.0f);
        std::fill(blue.begin(), blue.end(), 0.0f);
        const float down = float(y) + 0.5f;
        for (const Tint& tint : tints) {
            if (tint.inverseRadius <= 0) {
                continue;
            }
            const float dy = down - tint.y;
            const float dy2 = dy * dy;
            // Plain loops over plain arrays: the compiler does them several
            // pixels at a time.
            for (std::size_t x = 0; x < std::size_t(w); ++x) {
                const float dx = across[x] - tint.x;
                const float share = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy2) * tint.inverseRadius);
                red[x] = std::min(255.0f, red[x] + tint.centre[0] * share);
                green[x] = std::min(255.0f, green[x] + tint.centre[1] * share);
                blue[x] = std::min(255.0f, blue[x] + tint.centre[2] * share);
            }
        }
        // The veil: black from nothing at the top through 0.3 at 60 % of
        // the height to 0.6 at the bottom, over what the blobs made.
        const float along = down / float(h);
        const float veil = along < 0.6f ? 0.3f * along / 0.6f : 0.3f + 0.3f * (along - 0.6f) / 0.4f;
        const float keep = 1.0f - std::clamp(veil, 0.0f, 1.0f);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::size_t x = 0; x < std::size_t(w); ++x) {
            line[x] = qRgb(int(red[x] * keep + 0.5f), int(green[x] * keep + 0.5f), int(blue[x] * keep + 0.5f));
        }
    }
    return image;
}

QImage GradientBackground::stretch(const QImage& frame, QSize size) {
    if (frame.isNull() || size.isEmpty()) {
        return {};
    }
    QImage stretched(size, QImage::Format_RGB32);
    stretchInto(frame, size, stretched, QPoint(0, 0), QRegion(stretched.rect()));
    return stretched;
}

void GradientBackground::stretchInto(const QImage& frame, QSize size, QImage& device, QPoint at, const QRegion& parts) {
    if (frame.isNull() || size.isEmpty() || device.isNull()) {
        return;
    }
    // What of the picture lands on the device, in the picture's pixels.
    const QRegion areas = parts.intersected(QRect(QPoint(0, 0), size)).intersected(device.rect().translated(-at));
    if (areas.isEmpty()) {
        return;
    }
    const QImage source =
        frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32_Premultiplied
            ? frame
            : frame.convertToFormat(QImage::Format_RGB32);
    const Taps& across = cachedTaps(source.width(), size.width(), true);
    const Taps& down = cachedTaps(source.height(), size.height(), false);
    const int right = source.width() > 1 ? 1 : 0;
    const int below = source.height() > 1 ? 1 : 0;
    const MixLines mix = lineMixer();
    for (const QRect& area : areas) {
        const int left = area.left();
        const int width = area.width();
        const std::size_t bytes = std::size_t(width) * 4;
        std::vector<std::uint16_t> weights(std::size_t(width) * 8);
        for (int i = 0; i < width; ++i) {
            const auto w = std::uint16_t(across.weight[std::size_t(left + i)]);
            std::fill_n(weights.begin() + std::ptrdiff_t(i) * 8, 4, std::uint16_t(256 - w));
            std::fill_n(weights.begin() + std::ptrdiff_t(i) * 8 + 4, 4, w);
        }
        const auto stretchSourceLine = [&](int line, std::uint32_t* into) {
            stretchLine(reinterpret_cast<const std::uint32_t*>(source.constScanLine(line)), across, right,
                        weights.data(), left, width, into);
        };
        // Between two stretched lines u and l a target line with weight w
        // is, byte by byte, (u * 256 + (l - u) * w) / 256: its numerator
        // lies in 0..65280, so it comes out right in 16-bit arithmetic that
        // wraps, one multiplication a byte. `base` holds u * 256, `delta`
        // l - u.
        std::vector<std::uint32_t> upper(static_cast<std::size_t>(width));
        std::vector<std::uint32_t> lower(static_cast<std::size_t>(width));
        std::vector<std::uint16_t> base(bytes);
        std::vector<std::uint16_t> delta(bytes);
        int pair = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const int line = down.first[std::size_t(y)];
            if (line != pair) {
                // Going down, the lower line of the last pair is the upper
                // one of the next.
                if (pair >= 0 && line == pair + 1 && below == 1) {
                    std::swap(upper, lower);
                } else {
                    stretchSourceLine(line, upper.data());
                }
                pair = line;
                stretchSourceLine(line + below, lower.data());
                const auto* u = reinterpret_cast<const std::uint8_t*>(upper.data());
                const auto* l = reinterpret_cast<const std::uint8_t*>(lower.data());
                for (std::size_t i = 0; i < bytes; ++i) {
                    base[i] = std::uint16_t(u[i] << 8);
                    delta[i] = std::uint16_t(l[i] - u[i]);
                }
            }
            const auto w = std::uint16_t(down.weight[std::size_t(y)]);
            mix(base.data(), delta.data(), w, device.scanLine(y + at.y()) + std::size_t(left + at.x()) * 4, bytes);
        }
    }
}

void GradientBackground::drawPicture(QPainter& painter, const QImage& picture, const QRectF& rect,
                                     const QTransform& transform, const QRegion& region) {
    const QRegion parts = region.isEmpty() ? QRegion(transform.mapRect(rect).toAlignedRect()) : region;
    for (const QRect& part : parts) {
        // The clip is in the device's pixels: set before the transform.
        painter.resetTransform();
        painter.setClipRect(part, Qt::ReplaceClip);
        painter.setTransform(transform);
        painter.drawImage(rect, picture, QRectF(picture.rect()));
    }
}

}  // namespace tunora::app
