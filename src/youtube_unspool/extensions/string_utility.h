#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tunora::unspool {

// True for no text and for text that is empty once trimmed of white space.
inline bool isNullOrWhiteSpace(QStringView text) { return text.trimmed().isEmpty(); }
inline bool isNullOrWhiteSpace(const QString& text) {
    return isNullOrWhiteSpace(QStringView(text));
}
inline bool isNullOrWhiteSpace(const std::optional<QString>& text) {
    return !text || isNullOrWhiteSpace(*text);
}

// The text, or nullopt when it is empty once trimmed.
inline std::optional<QString> nullIfWhitespace(const QString& text) {
    return isNullOrWhiteSpace(text) ? std::nullopt : std::optional<QString>(text);
}

// The value of a decimal integer text ("42", "-7"), or nullopt for any other
// text ("4.2", "30000/1001", "").
inline std::optional<std::int64_t> parseInteger(QStringView text) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok, 10);
    return ok ? std::optional<std::int64_t>(n) : std::nullopt;
}

}  // namespace tunora::unspool
