/*
 * Reduces a picture to at most sixteen representative colours and chooses among them. paletteOf
 * shrinks the image, sorts its pixels into coarse RGB buckets, averages each filled bucket into a
 * swatch, and then lets six targets pick in turn. A picked swatch is closed to later targets, so
 * the order of the picks shapes the result. backgroundColours lines up the picks as a list, and
 * the ImageColours methods offer both results for images held in a QVariant.
 */
#include "app/player/image_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tunora::app {

namespace {

// A palette's default filter: not close to black, not close to white.
bool kept(QRgb rgb) {
    // HSL lightness, from 0 to 1: grey 12 gives 24 / 510 = 0.047 and is dropped, grey 13 gives
    // 0.051 and stays.
    const double lightness =
        (std::max({qRed(rgb), qGreen(rgb), qBlue(rgb)}) + std::min({qRed(rgb), qGreen(rgb), qBlue(rgb)})) /
        (2.0 * 255.0);
    return lightness > 0.05 && lightness < 0.95;
}

struct Target {
    double minSaturation, targetSaturation, maxSaturation;
    double minLightness, targetLightness, maxLightness;
};

// The ranges overlap, for instance at saturation 0.35 to 0.4, so one swatch can suit several
// targets; `used` settles who gets it.
constexpr Target kLightVibrant{0.35, 1.0, 1.0, 0.55, 0.74, 1.0};
constexpr Target kVibrant{0.35, 1.0, 1.0, 0.3, 0.5, 0.7};
constexpr Target kDarkVibrant{0.35, 1.0, 1.0, 0.0, 0.26, 0.45};
constexpr Target kLightMuted{0.0, 0.3, 0.4, 0.55, 0.74, 1.0};
constexpr Target kMuted{0.0, 0.3, 0.4, 0.3, 0.5, 0.7};
constexpr Target kDarkMuted{0.0, 0.3, 0.4, 0.0, 0.26, 0.45};

// The best unused swatch for the target, marked used.
std::optional<QColor> pick(const Target& target, const std::vector<Palette::Swatch>& swatches,
                           std::vector<bool>& used) {
    // Relies on the swatches being sorted fullest first, which keeps the population share below at
    // 1 or less.
    const int most = swatches.empty() ? 1 : swatches.front().population;
    std::optional<std::size_t> best;
    double bestScore = -1;
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        if (used[i]) {
            continue;
        }
        const QColor hsl = swatches[i].colour.toHsl();
        const double saturation = hsl.hslSaturationF();
        const double lightness = hsl.lightnessF();
        // Hard limits: a swatch outside them is passed over however many pixels it has, so a
        // target can end up with nothing.
        if (saturation < target.minSaturation || saturation > target.maxSaturation || lightness < target.minLightness ||
            lightness > target.maxLightness) {
            continue;
        }
        // For kVibrant, saturation 0.8, lightness 0.4 and half the top population score 0.192 +
        // 0.468 + 0.12 = 0.78.
        const double score = 0.24 * (1 - std::abs(saturation - target.targetSaturation)) +
                             0.52 * (1 - std::abs(lightness - target.targetLightness)) +
                             0.24 * (double(swatches[i].population) / most);
        // Strictly greater, so on a tie the earlier, at least as full swatch wins.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    used[*best] = true;
    return swatches[*best].colour;
}

}  // namespace

Palette paletteOf(const QImage& image) {
    Palette palette;
    if (image.isNull()) {
        return palette;
    }
    constexpr double kArea = 112.0 * 112.0;
    QImage small = image;
    const double area = double(image.width()) * double(image.height());
    if (area > kArea) {
        // The root spreads the area ratio over both sides: 448 by 448 gives 0.25, hence 112 by
        // 112. The minimum of 1 keeps a very thin image from vanishing.
        const double scale = std::sqrt(kArea / area);
        small = image.scaled(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Unpremultiplied 32-bit pixels, as the QRgb reads below need.
    small = small.convertToFormat(QImage::Format_ARGB32);

    struct Bucket {
        qint64 count = 0, red = 0, green = 0, blue = 0;
    };
    std::array<Bucket, 4096> buckets{};
    for (int y = 0; y < small.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb rgb = line[x];
            if (qAlpha(rgb) < 128 || !kept(rgb)) {
                continue;
            }
            // The top four bits of each channel form a 12-bit index: (200, 100, 50) goes to 12 *
            // 256 + 6 * 16 + 3 = 3171.
            Bucket& bucket = buckets[std::size_t((qRed(rgb) >> 4) << 8 | (qGreen(rgb) >> 4) << 4 | (qBlue(rgb) >> 4))];
            ++bucket.count;
            bucket.red += qRed(rgb);
            bucket.green += qGreen(rgb);
            bucket.blue += qBlue(rgb);
        }
    }
    for (const Bucket& bucket : buckets) {
        if (bucket.count > 0) {
            palette.swatches.push_back({QColor(int(bucket.red / bucket.count), int(bucket.green / bucket.count),
                                               int(bucket.blue / bucket.count)),
                                        int(bucket.count)});
        }
    }
    // Fullest first; equal counts keep bucket order, so the result is fixed.
    std::stable_sort(palette.swatches.begin(), palette.swatches.end(),
                     [](const Palette::Swatch& a, const Palette::Swatch& b) { return a.population > b.population; });
    if (palette.swatches.size() > 16) {
        palette.swatches.resize(16);
    }
    if (palette.swatches.empty()) {
        return palette;
    }
    // Not marked used, so a target may pick this same colour again.
    palette.dominant = palette.swatches.front().colour;
    std::vector<bool> used(palette.swatches.size(), false);
    palette.lightVibrant = pick(kLightVibrant, palette.swatches, used);
    palette.vibrant = pick(kVibrant, palette.swatches, used);
    palette.darkVibrant = pick(kDarkVibrant, palette.swatches, used);
    palette.lightMuted = pick(kLightMuted, palette.swatches, used);
    palette.muted = pick(kMuted, palette.swatches, used);
    palette.darkMuted = pick(kDarkMuted, palette.swatches, used);
    return palette;
}

std::optional<QColor> dominantColour(const QImage& image) { return paletteOf(image).dominant; }

std::vector<QColor> backgroundColours(const Palette& palette) {
    std::vector<QColor> colours;
    // The order here is the order of the result; empty picks are skipped and repeated colours
    // stay.
    for (const std::optional<QColor>& colour : {palette.dominant, palette.vibrant, palette.muted, palette.darkVibrant,
                                                palette.darkMuted, palette.lightVibrant}) {
        if (colour) {
            colours.push_back(*colour);
        }
    }
    if (colours.empty()) {
        for (std::size_t i = 0; i < palette.swatches.size() && i < 4; ++i) {
            colours.push_back(palette.swatches[i].colour);
        }
    }
    return colours;
}

QColor ImageColours::dominant(const QVariant& image) const {
    // A variant that yields no image gives a null QImage, hence no dominant colour and transparent
    // black here.
    return dominantColour(image.value<QImage>()).value_or(QColor(0, 0, 0, 0));
}

QVariantList ImageColours::background(const QVariant& image) const {
    QVariantList colours;
    for (const QColor& colour : backgroundColours(paletteOf(image.value<QImage>()))) {
        colours.append(colour);
    }
    return colours;
}

}  // namespace tunora::app
