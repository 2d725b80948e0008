#pragma once

// BinaryReader: the byte reader of the box format (box_format.h), as type
// adapters see it. Every read first requires its bytes: LarderRangeError
// "Not enough bytes available." otherwise.

#include "larder/box/key.h"
#include "platform/value/value.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace tunora::larder {

class BinaryReader {
public:
    virtual ~BinaryReader() = default;

    virtual qsizetype availableBytes() const = 0;
    virtual qsizetype usedBytes() const = 0;
    virtual void skip(qsizetype bytes) = 0;

    virtual int readByte() = 0;
    virtual std::uint32_t readUint32() = 0;
    virtual double readDouble() = 0;
    // A binary64 truncated toward zero. Finite values beyond the int64 range
    // saturate; NaN and infinities fail with LarderError.
    virtual std::int64_t readInt() = 0;
    // Any non-zero byte is true.
    virtual bool readBool() = 0;
    // UTF-8 of byteCount bytes, or of a uint32 byte count read first when
    // none is given. Malformed UTF-8 fails with LarderError.
    virtual QString readString(std::optional<std::uint32_t> byteCount = std::nullopt) = 0;
    virtual QByteArray readByteList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual List readIntList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual List readDoubleList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual List readBoolList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual List readStringList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual List readList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual Map readMap(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual Value readLarderList(std::optional<std::uint32_t> length = std::nullopt) = 0;
    virtual Key readKey() = 0;
    // A whole value: type byte and body.
    virtual Value read() = 0;
};

}  // namespace tunora::larder
