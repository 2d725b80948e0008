#pragma once

// BinaryWriter: the byte writer of the box format (box_format.h), as type
// adapters see it. All numbers little-endian; uint32 counts.

#include "larder/box/key.h"
#include "platform/value/value.h"

#include <QByteArrayView>

#include <cstdint>

namespace tunora::larder {

class Frame;
class LarderList;

class BinaryWriter {
public:
    virtual ~BinaryWriter() = default;

    // The low 8 bits.
    virtual void writeByte(int byte) = 0;
    // The low 32 bits, as uint32.
    virtual void writeUint32(std::uint32_t value) = 0;
    virtual void writeDouble(double value) = 0;
    // The integer as the nearest binary64.
    virtual void writeInt(std::int64_t value) = 0;
    virtual void writeBool(bool value) = 0;
    // UTF-8; with writeByteCount, the uint32 byte count first. LarderError for
    // text with an unpaired surrogate (it has no UTF-8 form).
    virtual void writeString(QStringView text, bool writeByteCount = true) = 0;
    virtual void writeByteList(QByteArrayView bytes, bool writeLength = true) = 0;
    virtual void writeIntList(const List& list, bool writeLength = true) = 0;
    virtual void writeDoubleList(const List& list, bool writeLength = true) = 0;
    virtual void writeBoolList(const List& list, bool writeLength = true) = 0;
    virtual void writeStringList(const List& list, bool writeLength = true) = 0;
    virtual void writeList(const List& list, bool writeLength = true) = 0;
    virtual void writeMap(const Map& map, bool writeLength = true) = 0;
    virtual void writeLarderList(const LarderList& list, bool writeLength = true) = 0;
    virtual void writeKey(const Key& key) = 0;
    // Any value: its type byte (when withTypeId) and body.
    virtual void write(const Value& value, bool withTypeId = true) = 0;
};

}  // namespace tunora::larder
