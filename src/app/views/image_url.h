#pragma once

// Image addresses of the music and video services carry their size in the
// address ("w60-h60", "=s1200") or name a still by size ("sddefault").
// getEnhancedImage() rewrites such an address to the size a view shows, so
// the service sends no larger file than needed.

#include <QString>
#include <QStringList>

#include <optional>

namespace tunora::app {

// The address an image may load from outside text: `url` without surrounding
// white space when it is http or https with a host, else "" (no source at
// all). Any other scheme (file:, qrc:, data:) or a relative address would
// read the machine's own files or the program's resources.
QString loadableImageUrl(const QString& url);

// With `width`: every size piece becomes ceil(dp * width) pixels (dp 1 when
// absent) and "sddefault" becomes "mqdefault". Without it, by `quality`:
// "high" 500, "medium" 300, "low" 100 pixels for the "wN-hN" pieces (the
// "=sN" pieces stay) with "mqdefault"; any other quality leaves the sizes and
// asks for "maxresdefault". Surrounding white space is always removed; an
// address that is not loadable (see loadableImageUrl) gives "".
QString getEnhancedImage(const QString& url, std::optional<double> dp = std::nullopt,
                         const QString& quality = QStringLiteral("high"), std::optional<double> width = std::nullopt);

// The addresses a song's artwork tries in order: the shown size (or high
// quality without a width), then medium, then low quality; none for an
// address that is not loadable.
QStringList thumbnailChain(const QString& baseUrl, std::optional<double> dp, std::optional<double> width);

}  // namespace tunora::app
