#pragma once

// BinaryWriterImpl: encodes frames and values (box_format.h) into one
// growable buffer. A box makes one per batch of frames, or reuses a small one
// (4096 bytes to start); the buffer grows to the smallest power of two not
// below twice what it must hold, so encoding is amortised linear, and mostly
// without copying (GrowingBuffer).
//
// Everything it writes it can read back: it refuses, with LarderError and
// before the frame's bytes stand in the buffer, keys outside the key fields,
// text with unpaired surrogates, big integers over 255 digits, stored object
// list names over 255 Latin-1 characters, date-times outside the date-time
// range, nesting deeper than kMaxNestingDepth and values of unknown type. A
// frame that fails leaves the buffer as it was before that frame.

#include "larder/binary/binary_writer.h"
#include "larder/util/growing_buffer.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace tunora::larder {

class Frame;
class TypeRegistry;

class BinaryWriterImpl final : public BinaryWriter {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;

    explicit BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity = kDefaultCapacity);

    void writeByte(int byte) override;
    void writeUint32(std::uint32_t value) override;
    void writeDouble(double value) override;
    void writeInt(std::int64_t value) override;
    void writeBool(bool value) override;
    void writeString(QStringView text, bool writeByteCount = true) override;
    void writeByteList(QByteArrayView bytes, bool writeLength = true) override;
    void writeIntList(const List& list, bool writeLength = true) override;
    void writeDoubleList(const List& list, bool writeLength = true) override;
    void writeBoolList(const List& list, bool writeLength = true) override;
    void writeStringList(const List& list, bool writeLength = true) override;
    void writeList(const List& list, bool writeLength = true) override;
    void writeMap(const Map& map, bool writeLength = true) override;
    void writeLarderList(const LarderList& list, bool writeLength = true) override;
    void writeKey(const Key& key) override;
    void write(const Value& value, bool withTypeId = true) override;

    // Appends the frame (length, key, value, CRC) and returns its length L.
    // The caller stores L in the frame. ProgramError for a lazy frame.
    std::uint32_t writeFrame(const Frame& frame);

    // Forgets what was written and keeps the buffer, for the next batch.
    void clear() {
        used_ = 0;
        depth_ = 0;
    }

    // The used bytes; valid until the next write.
    QByteArrayView toBytes() const;
    std::size_t size() const { return used_; }
    std::size_t capacity() const { return buffer_.capacity(); }

private:
    void reserveBytes(std::size_t n);
    void increaseBufferSize(std::size_t n);
    void putUint32At(std::size_t position, std::uint32_t value);
    void writeCount(std::size_t count);
    // The type byte (unless typeByte is -1), the UTF-8 byte count and the
    // bytes, in one reservation.
    void writeCountedText(int typeByte, QStringView text);
    void writeNumber(bool withTypeId, int typeByte, double number);
    void writeAnyList(const List& list, bool withTypeId);
    // False, leaving bytes to be discarded, at the first null element.
    bool writeTypedList(const List& list, ElementKind kind, bool withTypeId);

    const TypeRegistry& registry_;
    GrowingBuffer buffer_;
    std::size_t used_ = 0;
    int depth_ = 0;
};

}  // namespace tunora::larder
