#include "larder/crypto/crc32.h"

#include "platform/core/error.h"

#include <zlib.h>

namespace tunora::larder {

std::uint32_t Crc32::update(std::uint32_t crc, const std::uint8_t* data, std::size_t length) noexcept {
    return std::uint32_t(crc32_z(crc, data, length));
}

std::uint32_t Crc32::compute(const std::uint8_t* data, std::size_t length) noexcept {
    return update(0, data, length);
}

std::uint32_t Crc32::compute(QByteArrayView bytes, qsizetype offset, qsizetype length) {
    if (offset < 0 || length < 0 || offset > bytes.size() || length > bytes.size() - offset) {
        throw ProgramError(QStringLiteral("Crc32::compute: range outside the bytes"));
    }
    return compute(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset, std::size_t(length));
}

}  // namespace tunora::larder
