/*
 * Parses, prints and orders semantic versions. parse() strips the build part, then the
 * pre-release, and requires exactly three numbers in what remains; any malformed piece makes the
 * whole result empty. The comparison relies on the checks made there: numeric pre-release
 * identifiers have no leading zeros, so they can be compared as text without converting them.
 */
#include "platform/core/semantic_version.h"

#include <limits>

namespace tunora {

namespace {

bool isIdentifierChar(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'-';
}

// False for empty text, which is how number() comes to refuse an empty part such as the middle of
// "1..2".
bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return !text.isEmpty();
}

// A number without a leading zero (but "0" itself) that fits 64 bits.
std::optional<std::uint64_t> number(const QString& text) {
    if (!allDigits(text) || (text.size() > 1 && text.front() == u'0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const QChar c : text) {
        const std::uint64_t digit = std::uint64_t(c.unicode() - u'0');
        // Tests before multiplying, so value never wraps. With value at 1844674407370955161, a
        // digit 5 gives exactly the 64-bit maximum and passes; a digit 6 lowers the bound to
        // 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

// Splits at dots and refuses the whole list for one bad part. Only pre-release numbers go through
// number(): "01" is refused there but kept in build data, as is a number too large for 64 bits.
std::optional<QStringList> identifiers(const QString& text, bool preRelease) {
    const QStringList parts = text.split(u'.');
    for (const QString& part : parts) {
        if (part.isEmpty()) {
            return std::nullopt;
        }
        for (const QChar c : part) {
            if (!isIdentifierChar(c)) {
                return std::nullopt;
            }
        }
        if (preRelease && allDigits(part) && !number(part)) {
            return std::nullopt;
        }
    }
    return parts;
}

std::strong_ordering compareIdentifier(const QString& a, const QString& b) {
    const bool aNumber = allDigits(a);
    const bool bNumber = allDigits(b);
    if (aNumber && bNumber) {
        // Both without leading zeros: the longer is the larger.
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
    } else if (aNumber != bNumber) {
        // A numeric identifier sorts before one with letters or hyphens, so "1" comes before
        // "alpha".
        return aNumber ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Digit strings reaching this point have equal length, so text order is numeric order; 9
    // against 10 was already settled by size.
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
    QString core = text;
    SemanticVersion version;
    // The plus is cut first because build data may hold hyphens: "1.0.0+a-b" has no pre-release. A
    // second plus falls into the build text and is refused as a character.
    const qsizetype plus = core.indexOf(u'+');
    if (plus >= 0) {
        const auto build = identifiers(core.mid(plus + 1), false);
        if (!build) {
            return std::nullopt;
        }
        version.build = *build;
        core.truncate(plus);
    }
    // The first hyphen splits, so later ones stay in the pre-release: "1.0.0-x-y" gives "x-y".
    const qsizetype dash = core.indexOf(u'-');
    if (dash >= 0) {
        const auto pre = identifiers(core.mid(dash + 1), true);
        if (!pre) {
            return std::nullopt;
        }
        version.preRelease = *pre;
        core.truncate(dash);
    }
    const QStringList numbers = core.split(u'.');
    if (numbers.size() != 3) {
        return std::nullopt;
    }
    const auto major = number(numbers[0]);
    const auto minor = number(numbers[1]);
    const auto patch = number(numbers[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

QString SemanticVersion::toString() const {
    QString text = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!preRelease.isEmpty()) {
        text += u'-' + preRelease.join(u'.');
    }
    if (!build.isEmpty()) {
        text += u'+' + build.join(u'.');
    }
    return text;
}

// Build data takes no part, so versions differing only there compare as equal in order.
std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
    if (const auto order = a.major <=> b.major; order != 0) {
        return order;
    }
    if (const auto order = a.minor <=> b.minor; order != 0) {
        return order;
    }
    if (const auto order = a.patch <=> b.patch; order != 0) {
        return order;
    }
    if (a.preRelease.isEmpty() != b.preRelease.isEmpty()) {
        // A release follows its pre-releases.
        return a.preRelease.isEmpty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    for (qsizetype i = 0; i < a.preRelease.size() && i < b.preRelease.size(); ++i) {
        if (const auto order = compareIdentifier(a.preRelease[i], b.preRelease[i]); order != 0) {
            return order;
        }
    }
    // All shared identifiers match, so the longer list is the later version: "1.0.0-alpha"
    // precedes "1.0.0-alpha.1". Two releases, both with empty lists, come out equal.
    return a.preRelease.size() <=> b.preRelease.size();
}

}  // namespace tunora
