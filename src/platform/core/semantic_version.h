#pragma once

// SemanticVersion: a version of the form major.minor.patch, with an optional
// pre-release ("-rc.1") and build ("+build.5") part, ordered by semantic
// versioning's precedence: the three numbers in turn; then a version with a
// pre-release before the same version without one; pre-releases identifier
// by identifier (numbers by value, below any text; texts by their ASCII
// order; a shorter list first when all its identifiers agree). The build
// part plays no part in the order. (QVersionNumber has no pre-releases.)

#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>
#include <optional>

namespace tunora {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    QStringList preRelease;
    QStringList build;

    // The version the whole text writes, or nothing: three numbers without
    // leading zeros, identifiers of ASCII letters, digits and '-' (numeric
    // pre-release identifiers without leading zeros), nothing around them.
    static std::optional<SemanticVersion> parse(const QString& text);

    QString toString() const;

    // By precedence; equal when only the build parts differ.
    friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }
};

}  // namespace tunora
