#pragma once

// A fast hash of short byte strings (map keys, short texts) for the readers'
// tables of shared texts: eight bytes a step, the tail read as two
// overlapping words. It is unkeyed, as the byte hash before it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tunora {

inline std::size_t hashShortBytes(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    const auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n >= 4) {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        mix(std::uint64_t(a) << 32 | b);
    } else if (n > 0) {
        const auto byte = [p](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])); };
        mix(byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
    }
    return std::size_t(h ^ (h >> 29));
}

}  // namespace tunora
