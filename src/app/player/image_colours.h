#pragma once

// ImageColours: the colours the player's views take from an artwork
// ("ImageColours" in Tunora.Views, stateless). The image is scaled down to
// about 112 by 112 pixels, colours close to black or white are left out
// (as a palette's default filter does), and the rest are counted in
// buckets of 4 bits per channel. The dominant colour is the average colour
// of the fullest bucket.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tunora::app {

// None for a null image or one with no colour the filter keeps.
std::optional<QColor> dominantColour(const QImage& image);

class ImageColours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The dominant colour of the QImage in the variant (an item grab's
    // image); fully transparent when it has none.
    Q_INVOKABLE QColor dominant(const QVariant& image) const;
};

}  // namespace tunora::app
