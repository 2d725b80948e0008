#pragma once

// CRC-32 of IEEE 802.3 (zlib, PNG): reflected polynomial 0xEDB88320, register
// preset to all ones, result inverted. Runs of 64 bytes and more are folded
// with carry-less multiplication where the processor has it, the rest is
// zlib's crc32(), which is this very function (the tests check both against
// known vectors and a table-driven CRC).

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace tunora::larder {

class Crc32 {
public:
    // The CRC of `length` bytes of `bytes` from `offset`. ProgramError when the
    // range lies outside the bytes.
    static std::uint32_t compute(QByteArrayView bytes, qsizetype offset, qsizetype length);
    static std::uint32_t compute(const std::uint8_t* data, std::size_t length) noexcept;
    // Continues a CRC over further bytes (start with crc = 0).
    static std::uint32_t update(std::uint32_t crc, const std::uint8_t* data, std::size_t length) noexcept;
};

}  // namespace tunora::larder
