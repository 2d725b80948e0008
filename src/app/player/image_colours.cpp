#include "app/player/image_colours.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tunora::app {

namespace {

// A palette's default filter: not close to black, not close to white.
bool kept(QRgb rgb) {
    const double lightness = (std::max({qRed(rgb), qGreen(rgb), qBlue(rgb)}) +
                              std::min({qRed(rgb), qGreen(rgb), qBlue(rgb)})) /
                             (2.0 * 255.0);
    return lightness > 0.05 && lightness < 0.95;
}

}  // namespace

std::optional<QColor> dominantColour(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    constexpr double kArea = 112.0 * 112.0;
    QImage small = image;
    const double area = double(image.width()) * double(image.height());
    if (area > kArea) {
        const double scale = std::sqrt(kArea / area);
        small = image.scaled(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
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
            Bucket& bucket = buckets[std::size_t((qRed(rgb) >> 4) << 8 | (qGreen(rgb) >> 4) << 4 | (qBlue(rgb) >> 4))];
            ++bucket.count;
            bucket.red += qRed(rgb);
            bucket.green += qGreen(rgb);
            bucket.blue += qBlue(rgb);
        }
    }
    const Bucket* fullest = nullptr;
    for (const Bucket& bucket : buckets) {
        if (bucket.count > 0 && (fullest == nullptr || bucket.count > fullest->count)) {
            fullest = &bucket;
        }
    }
    if (fullest == nullptr) {
        return std::nullopt;
    }
    return QColor(int(fullest->red / fullest->count), int(fullest->green / fullest->count),
                  int(fullest->blue / fullest->count));
}

QColor ImageColours::dominant(const QVariant& image) const {
    return dominantColour(image.value<QImage>()).value_or(QColor(0, 0, 0, 0));
}

}  // namespace tunora::app
