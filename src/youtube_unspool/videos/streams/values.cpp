/*
 * Gives the small stream values their text and JSON forms and defines the shared container
 * constants. Bitrate and FileSize both format through largestUnitText(), differing only in their
 * unit names, and it leaves the rounding to twoDecimals().
 */
#include "youtube_unspool/videos/streams/values.h"

#include "youtube_unspool/exceptions/errors.h"

#include <cmath>

namespace tunora::unspool {

namespace {

// `x` with two decimals, a tie rounded away from zero. Formatting rounds the
// exact binary value to nearest, so only exact ties need help: a double whose
// third decimal is an exact final 5 is an odd multiple of 1/8.
QString twoDecimals(double x) {
    // Scaling by 8 changes only the exponent of the double, so the test is exact: 0.125 gives 1,
    // an odd whole number and thus a tie, while 2.5 gives 20 and is left to the formatter.
    const double eighths = x * 8;
    if (std::fmod(eighths, 2.0) != 0 && std::trunc(eighths) == eighths) {
        // Works on the magnitude and puts the sign back afterwards: 0.125 becomes floor(12.5) + 1
        // = 13, so 0.13, and -0.125 becomes -0.13.
        const double hundredths = std::floor(std::fabs(x) * 100) + 1;
        x = std::copysign(hundredths / 100, x);
    }
    return QString::number(x, 'f', 2);
}

}  // namespace

QString largestUnitText(std::int64_t count, const char* const (&units)[4]) {
    const double k = double(count) / 1024;
    const double m = k / 1024;
    const double g = m / 1024;
    const auto text = [](double number, const char* unit) {
        return twoDecimals(number) + QLatin1Char(' ') + QLatin1String(unit);
    };
    // Tried from the largest unit down, by magnitude, so negative counts scale too. The unit is
    // chosen before rounding: 1048575 bytes is just under 1 MB and reads "1024.00 KB".
    if (std::fabs(g) >= 1) {
        return text(g, units[0]);
    }
    if (std::fabs(m) >= 1) {
        return text(m, units[1]);
    }
    if (std::fabs(k) >= 1) {
        return text(k, units[2]);
    }
    return text(double(count), units[3]);
}

QString Bitrate::toString() const {
    // Must run from largest to smallest, since largestUnitText() picks the unit by position.
    static const char* const units[4] = {"Gbit/s", "Mbit/s", "Kbit/s", "Bit/s"};
    return largestUnitText(bitsPerSecond_, units);
}

Value Bitrate::toJson() const { return Map{{QStringLiteral("bitsPerSecond"), bitsPerSecond_}}; }

QString FileSize::toString() const {
    static const char* const units[4] = {"GB", "MB", "KB", "B"};
    return largestUnitText(totalBytes_, units);
}

Value FileSize::toJson() const { return Map{{QStringLiteral("totalBytes"), totalBytes_}}; }

QString Framerate::toString() const {
    return QString::number(framesPerSecond_) + QStringLiteral("fps");
}

Value Framerate::toJson() const {
    return Map{{QStringLiteral("framesPerSecond"), framesPerSecond_}};
}

QString VideoResolution::toString() const {
    return QString::number(width_) + QLatin1Char('x') + QString::number(height_);
}

Value VideoResolution::toJson() const {
    return Map{{QStringLiteral("width"), width_}, {QStringLiteral("height"), height_}};
}

// Static initialisers in other source files must not rely on these, as the order of initialisation
// between files is not fixed.
const StreamContainer StreamContainer::mp4{QStringLiteral("mp4")};
const StreamContainer StreamContainer::webm{QStringLiteral("webm")};
const StreamContainer StreamContainer::threeGpp{QStringLiteral("3gpp")};
const StreamContainer StreamContainer::m3u8{QStringLiteral("m3u8")};

StreamContainer StreamContainer::parse(const QString& name) {
    const QString lower = name.toLower();
    // Only the input is lowered, so a new container needs a lower-case name and a place in this
    // list to be found.
    for (const StreamContainer* container : {&mp4, &webm, &threeGpp, &m3u8}) {
        if (container->name_ == lower) {
            return *container;
        }
    }
    throw InvalidArgumentError(QStringLiteral("name"),
                               QStringLiteral("Valid values: mp4, webm, 3gpp"), name);
}

Value StreamContainer::toJson() const { return Map{{QStringLiteral("name"), name_}}; }

QString AudioTrack::toString() const {
    // One arg() call fills all three places at once, so a "%2" inside a display name is not taken
    // for a placeholder.
    return QStringLiteral("AudioTrack(displayName: %1, id: %2, audioIsDefault: %3)")
        .arg(displayName_, id_, audioIsDefault_ ? QStringLiteral("true") : QStringLiteral("false"));
}

Value AudioTrack::toJson() const {
    return Map{{QStringLiteral("displayName"), displayName_},
               {QStringLiteral("id"), id_},
               {QStringLiteral("audioIsDefault"), audioIsDefault_}};
}

Value Fragment::toJson() const { return Map{{QStringLiteral("path"), path_}}; }

}  // namespace tunora::unspool
