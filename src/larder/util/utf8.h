#pragma once

// Strict UTF-8 for the box format. Encoding refuses nothing by itself but
// tells about unpaired surrogates (which have no UTF-8 form); decoding accepts
// only well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences) and never replaces anything.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tunora::larder::utf8 {

bool hasUnpairedSurrogate(QStringView text) noexcept;

// UTF-8 byte count of text without unpaired surrogates.
std::size_t encodedLength(QStringView text) noexcept;

// Writes the UTF-8 of text to out (room for 3 bytes per UTF-16 unit needed)
// and returns the end of what it wrote; nullptr (and nothing usable written)
// when the text holds an unpaired surrogate.
std::uint8_t* encode(QStringView text, std::uint8_t* out) noexcept;

// Whether the bytes are well-formed UTF-8.
bool isValid(const std::uint8_t* data, std::size_t length) noexcept;

// The text of well-formed UTF-8, or nothing.
std::optional<QString> decode(const std::uint8_t* data, std::size_t length);

}  // namespace tunora::larder::utf8
