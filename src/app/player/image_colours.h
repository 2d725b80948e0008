#pragma once

// ImageColours: the colours the player's views take from an artwork
// ("ImageColours" in Tunora.Views, stateless).
//
// The palette of an image: the image is scaled down to about 112 by 112
// pixels, colours close to black or white are left out (as a palette's
// default filter does), and the rest are counted in buckets of 4 bits per
// channel. The 16 fullest buckets, fullest first, are the swatches (each
// the average colour of its bucket); the dominant colour is the first. The
// targets (vibrant, muted, dark vibrant, dark muted, light vibrant, light
// muted) each take the swatch that scores best within the target's
// saturation and lightness ranges, by closeness to the target's values and
// by population (weights 0.24, 0.52, 0.24); a swatch serves one target.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QVariant>

#include <optional>
#include <vector>

namespace tunora::app {

struct Palette {
    struct Swatch {
        QColor colour;
        int population = 0;
    };
    std::vector<Swatch> swatches;
    std::optional<QColor> dominant;
    std::optional<QColor> vibrant, muted, darkVibrant, darkMuted, lightVibrant, lightMuted;
};

Palette paletteOf(const QImage& image);
// None for a null image or one with no colour the filter keeps.
std::optional<QColor> dominantColour(const QImage& image);
// The now-playing background's colours: the dominant colour, then vibrant,
// muted, dark vibrant, dark muted and light vibrant, each when the palette
// has it; when none, the first four swatches.
std::vector<QColor> backgroundColours(const Palette& palette);

class ImageColours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The dominant colour of the QImage in the variant (an item grab's
    // image); fully transparent when it has none.
    Q_INVOKABLE QColor dominant(const QVariant& image) const;
    // backgroundColours() of the QImage in the variant; [] for none.
    Q_INVOKABLE QVariantList background(const QVariant& image) const;
};

}  // namespace tunora::app
