#include "larder/crypto/crc32.h"

#include "platform/core/error.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TUNORA_CRC32_FOLDING 1
#endif

namespace tunora::larder {

namespace {

#if TUNORA_CRC32_FOLDING

// Below this length the table-driven CRC of zlib is as quick.
constexpr std::size_t kFoldingMinimum = 64;

bool canFold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#define TUNORA_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

TUNORA_FOLDING_TARGET inline __m128i load16(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a × k (its low half by k's low, its high half by k's high), plus b.
TUNORA_FOLDING_TARGET inline __m128i fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// The CRC register (not inverted) after the bytes, by folding 64 bytes a step
// with carry-less multiplication, then reducing to 32 bits (Barrett). The
// length is at least 64 and a multiple of 16. The constants are powers of x
// modulo the reflected polynomial: x^(4*128±32) (k1, k2), x^(128±32) (k3,
// k4), x^64 (k5), and the polynomial with its Barrett quotient.
TUNORA_FOLDING_TARGET std::uint32_t foldBlocks(const std::uint8_t* p, std::size_t n, std::uint32_t reg) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(int(reg)));
    __m128i x2 = load16(p + 16);
    __m128i x3 = load16(p + 32);
    __m128i x4 = load16(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, k1k2, load16(p));
        x2 = fold(x2, k1k2, load16(p + 16));
        x3 = fold(x3, k1k2, load16(p + 32));
        x4 = fold(x4, k1k2, load16(p + 48));
    }
    // Four lanes into one, then the remaining 16-byte blocks.
    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    for (; n >= 16; p += 16, n -= 16) {
        x1 = fold(x1, k3k4, load16(p));
    }
    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    // Barrett reduction to 32 bits.
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return std::uint32_t(_mm_extract_epi32(x1, 1));
}

#endif

}  // namespace

std::uint32_t Crc32::update(std::uint32_t crc, const std::uint8_t* data, std::size_t length) noexcept {
#if TUNORA_CRC32_FOLDING
    if (length >= kFoldingMinimum && canFold()) {
        const std::size_t blocks = length & ~std::size_t(15);
        crc = ~foldBlocks(data, blocks, ~crc);
        data += blocks;
        length -= blocks;
    }
#endif
    return std::uint32_t(crc32_z(crc, data, length));
}

std::uint32_t Crc32::compute(const std::uint8_t* data, std::size_t length) noexcept { return update(0, data, length); }

std::uint32_t Crc32::compute(QByteArrayView bytes, qsizetype offset, qsizetype length) {
    if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset) {
        throw ProgramError(QStringLiteral("Crc32::compute: range outside the bytes"));
    }
    return compute(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset, std::size_t(length));
}

}  // namespace tunora::larder
