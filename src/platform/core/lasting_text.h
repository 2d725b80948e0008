#pragma once

// Lasting texts: one QString per distinct short text, kept for the life of
// the process, for the map keys that every document repeats ("videoId",
// "title", "musicResponsiveListItemRenderer").
//
// A lasting text's characters are never freed, so its QString refers to
// them without a counted body, as a string literal does: copying one,
// keeping it past the document it came from and destroying it touch no
// shared counter. Readers build tens of thousands of keys per document; the
// counter updates they no longer make were a large part of reading a
// document and of freeing it.
//
// The table is bounded (kMaxTexts texts, kMaxUnits UTF-16 units in all):
// once it is full, lastingText() gives nothing and callers make an ordinary
// text. Thread-safe.

#include <QString>

#include <optional>
#include <string_view>

namespace tunora {

namespace lasting {
inline constexpr std::size_t kMaxTextBytes = 32;
inline constexpr std::size_t kMaxTexts = 16384;
inline constexpr std::size_t kMaxUnits = std::size_t(1) << 19;
}  // namespace lasting

// The lasting text of valid UTF-8 of at most lasting::kMaxTextBytes bytes,
// decoded as textFromValidUtf8 decodes it; nothing when the bytes are
// longer or the table is full.
std::optional<QString> lastingText(std::string_view utf8);

}  // namespace tunora
