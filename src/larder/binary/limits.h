#pragma once

// Limits of the box format that this implementation enforces on writing and on
// reading alike, so that whatever it writes it can read back.

#include <cstdint>

namespace tunora::larder {

// Lists and maps nested inside each other (the platform's JSON has the same bound).
inline constexpr int kMaxNestingDepth = 512;

// The date-times a box holds: at most ±100,000,000 days from the epoch, in
// milliseconds. The writer and the reader both refuse what lies beyond.
inline constexpr std::int64_t kMaxDateTimeMillis = 8'640'000'000'000'000LL;

// One-byte counts: a big integer's decimal text, a stored object list's box name.
inline constexpr int kMaxShortCount = 255;

}  // namespace tunora::larder
