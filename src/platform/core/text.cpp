/*
 * Turns valid UTF-8 into UTF-16 in two ways: as a new QString through Qt, or into a buffer of the
 * caller's through a decoder of its own. Both keep a leading U+FEFF. The decoder widens ASCII in
 * blocks where SSE2 is there and takes other characters one by one, checking lengths as it goes so
 * that broken bytes cannot lead it past either buffer.
 */
#include "platform/core/text.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tunora {

QString textFromValidUtf8(QByteArrayView utf8) {
    if (utf8.size() >= 3 && utf8.startsWith("\xEF\xBB\xBF")) {
        // Only a text that starts with the mark takes this path; ConvertInitialBom makes the
        // decoder give the mark as a character instead of dropping it.
        QStringDecoder decoder(
            QStringConverter::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder.decode(utf8));
    }
    return QString::fromUtf8(utf8);
}

namespace {
inline bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

// No branch writes more units than it takes bytes (1 to 1, 2 to 1, 3 to 1, 4 to 2), so n units of
// room are enough for any input.
std::size_t decodeValidUtf8(const char* utf8, std::size_t n, char16_t* out) noexcept {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < n) {
        // ASCII, the most of what the service and the store hold, goes
        // sixteen bytes at a time: widened by interleaving with zeros.
#if defined(__SSE2__)
        while (i + 16 <= n) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            // The mask holds the top bit of each byte, so any non-ASCII byte ends the block run;
            // the code below takes one character, then blocks are tried again.
            if (_mm_movemask_epi8(bytes) != 0) {
                break;
            }
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            out += 16;
            i += 16;
        }
#endif
        // The blocks may have used up the input exactly, and s[n] must not be read.
        if (i >= n) {
            break;
        }
        const unsigned char b = s[i];
        if (b < 0x80) {
            *out++ = char16_t(b);
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && isContinuation(s[i + 1])) {
            *out++ = char16_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && isContinuation(s[i + 1]) &&
                   isContinuation(s[i + 2])) {
            *out++ = char16_t((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && i + 3 < n && isContinuation(s[i + 1]) &&
                   isContinuation(s[i + 2]) && isContinuation(s[i + 3])) {
            // F0 9F 98 80 gives 0x1F600; less 0x10000 that is 0xF600, written as the pair D83D
            // DE00.
            const char32_t cp = char32_t(b & 0x07) << 18 | char32_t(s[i + 1] & 0x3F) << 12 |
                                char32_t(s[i + 2] & 0x3F) << 6 | char32_t(s[i + 3] & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                *out++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                *out++ = u'\uFFFD';
                *out++ = u'\uFFFD';
            }
            i += 4;
        } else {
            *out++ = u'\uFFFD';
            ++i;
        }
    }
    return std::size_t(out - start);
}

}  // namespace tunora
