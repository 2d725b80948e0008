/*
 * Turns UTF-16 text into UTF-8 bytes and checks bytes before they become text again. encode()
 * first tries to finish the whole text in ASCII blocks; where that fails, it goes on unit by unit
 * from the point the blocks reached. encodedLength() picks its sizes by the same ranges as that
 * walk, so the two must change together. decode() lets only bytes that isValid() accepts reach the
 * conversion. No state is kept between calls.
 */
#include "larder/util/utf8.h"

#include "platform/core/text.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tunora::larder::utf8 {

namespace {
inline bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Stores the bytes of four ASCII units; false (nothing stored) unless all
// four are ASCII.
inline bool packAscii4(const char16_t* units, std::uint8_t* out) {
#if defined(__SSE2__)
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_and_si128(u, _mm_set1_epi16(std::int16_t(0xFF80)));
    // The load fills only the low eight bytes, so only the low eight mask bits speak for the four
    // units.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) & 0xFF) != 0xFF) {
        return false;
    }
    // Narrowing loses nothing below 0x80: units 0x0041 0x0042 0x0043 0x0044 become the bytes 41 42
    // 43 44 in the low 32 bits.
    const auto bytes = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(u, u)));
    std::memcpy(out, &bytes, 4);
#else
    std::uint64_t u;
    std::memcpy(&u, units, 8);
    if (u & 0xFF80FF80FF80FF80ULL) {
        return false;
    }
    if constexpr (std::endian::native == std::endian::little) {
        // Unit k starts at bit 16k and its byte belongs at bit 8k, hence the shifts by 8, 16 and
        // 24: 0x0042 as the second unit lands as 0x4200.
        const auto bytes =
            std::uint32_t((u & 0xFF) | ((u >> 8) & 0xFF00) | ((u >> 16) & 0xFF0000) | ((u >> 24) & 0xFF000000));
        std::memcpy(out, &bytes, 4);
    } else {
        for (int k = 0; k < 4; ++k) {
            out[k] = std::uint8_t(units[k]);
        }
    }
#endif
    return true;
}

#if defined(__SSE2__)
// The same for eight units: a unit below 0x80 has no bit set above its low
// seven, and narrowing it with saturation keeps it.
inline bool packAscii8(const char16_t* units, std::uint8_t* out) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_and_si128(u, _mm_set1_epi16(std::int16_t(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) {
        return false;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(u, u));
    return true;
}
#endif

}  // namespace

bool hasUnpairedSurrogate(QStringView text) noexcept {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0xD800 || c > 0xDFFF) {
            continue;
        }
        // The bounds test comes before the look at the next unit, so a high surrogate at the very
        // end counts as unpaired.
        if (isHigh(c) && i + 1 < n && isLow(p[i + 1])) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// For 'a', U+00E9, U+20AC and U+1F600, five units in all, the sum is 1 + 2 + 3 + 4 = 10.
std::size_t encodedLength(QStringView text) noexcept {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (isHigh(c) && i + 1 < n && isLow(p[i + 1])) {
            bytes += 4;
            ++i;
        } else {
            // An unpaired surrogate is counted here too, as 3 bytes, although encode() returns
            // nullptr for such a text.
            bytes += 3;
        }
    }
    return bytes;
}

std::uint8_t* encode(QStringView text, std::uint8_t* out) noexcept {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // A text of ASCII only, as most keys and values are, goes in blocks with
    // the last block overlapping the one before: an ASCII unit's byte is the
    // same whichever block stores it. At the first block that is not ASCII
    // the unit-by-unit walk below takes over.
#if defined(__SSE2__)
    constexpr qsizetype kBlock = 8;
    const auto packBlock = packAscii8;
#else
    constexpr qsizetype kBlock = 4;
    const auto packBlock = packAscii4;
#endif
    if (n >= kBlock) {
        while (i + kBlock <= n && packBlock(p + i, out + i)) {
            i += kBlock;
        }
        // The test i + kBlock > n tells a short tail from a block that was not ASCII. With n = 11
        // and blocks of eight, units 0-7 are stored, then units 3-10. A tail block that fails
        // stores nothing and leaves i at 8 for the walk.
        if (i == n || (i + kBlock > n && packBlock(p + n - kBlock, out + n - kBlock))) {
            return out + n;
        }
    } else if (n >= 4 && packAscii4(p, out)) {
        // Reached only with blocks of eight, for 4 to 7 units: n = 6 stores units 0-3, then 2-5.
        // If the second block fails, the walk starts at unit 4.
        i = 4;
        if (packAscii4(p + n - 4, out + n - 4)) {
            return out + n;
        }
    }
    out += i;
    for (; i < n; ++i) {
#if defined(__SSE2__)
        while (i + 8 <= n && packAscii8(p + i, out)) {
            out += 8;
            i += 8;
        }
#endif
        while (i + 4 <= n && packAscii4(p + i, out)) {
            out += 4;
            i += 4;
        }
        // The blocks may have used up the text; without this test p[n] would be read.
        if (i == n) {
            break;
        }
        const char16_t c = p[i];
        if (c < 0x80) {
            *out++ = std::uint8_t(c);
        } else if (c < 0x800) {
            *out++ = std::uint8_t(0xC0 | (c >> 6));
            *out++ = std::uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            *out++ = std::uint8_t(0xE0 | (c >> 12));
            *out++ = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
            *out++ = std::uint8_t(0x80 | (c & 0x3F));
        } else if (isHigh(c) && i + 1 < n && isLow(p[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
            // stored as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
            *out++ = std::uint8_t(0xF0 | (cp >> 18));
            *out++ = std::uint8_t(0x80 | ((cp >> 12) & 0x3F));
            *out++ = std::uint8_t(0x80 | ((cp >> 6) & 0x3F));
            *out++ = std::uint8_t(0x80 | (cp & 0x3F));
            // Steps over the low half; the loop's own step covers the high half.
            ++i;
        } else {
            // Bytes for the units before this one may already be in out, so the caller must
            // discard them.
            return nullptr;
        }
    }
    return out;
}

bool isValid(const std::uint8_t* s, std::size_t n) noexcept {
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            // The block holds a byte of 0x80 or more. ASCII bytes ahead of it are stepped over
            // singly below until it is at s[i].
            if (word & 0x8080808080808080ULL) {
                break;
            }
            i += 8;
        }
        if (i >= n) {
            break;
        }
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Unicode Table 3-7, well-formed byte sequences.
        if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || (s[i + 1] & 0xC0) != 0x80) {
                return false;
            }
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= n) {
                return false;
            }
            const std::uint8_t b1 = s[i + 1];
            // E0 with a second byte below A0 would be an overlong form (E0 9F BF is U+07FF), and
            // ED above 9F would be a surrogate (ED A0 80 is U+D800).
            const std::uint8_t lo = b == 0xE0 ? 0xA0 : 0x80;
            const std::uint8_t hi = b == 0xED ? 0x9F : 0xBF;
            if (b1 < lo || b1 > hi || (s[i + 2] & 0xC0) != 0x80) {
                return false;
            }
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n) {
                return false;
            }
            const std::uint8_t b1 = s[i + 1];
            // F0 below 90 would again be overlong (F0 8F BF BF is U+FFFF); F4 above 8F would pass
            // U+10FFFF.
            const std::uint8_t lo = b == 0xF0 ? 0x90 : 0x80;
            const std::uint8_t hi = b == 0xF4 ? 0x8F : 0xBF;
            if (b1 < lo || b1 > hi || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) {
                return false;
            }
            i += 4;
        } else {
            // Lead bytes that fit no form end here: a stray continuation byte, C0 and C1, and F5
            // upwards.
            return false;
        }
    }
    return true;
}

std::optional<QString> decode(const std::uint8_t* data, std::size_t length) {
    // Zero length passes the check, so empty input is not reported as malformed.
    if (!isValid(data, length)) {
        return std::nullopt;
    }
    // Well-formed input; a leading U+FEFF is kept, or a key or value would
    // change on reading.
    return textFromValidUtf8(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(length)));
}

}  // namespace tunora::larder::utf8
