#pragma once

// BinaryWriterImpl: encodes frames and values (box_format.h) into blocks of
// bytes laid end to end. A box makes one per batch of frames, or reuses a
// small one (4096 bytes to start).
//
// The unit being written (a frame; outside frames, everything written since
// the last frame) never spans two blocks. When the last block has no room
// left, a unit that starts the block grows it with realloc, to the smallest
// power of two not below twice what it must hold; any other unit moves to a
// new block of kBlockBytes (or of twice its size, when larger), and the units
// before it stay where they are. Growing thus copies at most one unit, never
// the settled bytes, and the blocks of a large batch come from the allocator
// in sizes it mostly has free already in a long-running program (a fresh page
// costs a fault of microseconds, more than encoding a kilobyte). The back end
// writes the blocks with one gathering write (pieces()).
//
// Everything it writes it can read back: it refuses, with LarderError and
// before the frame's bytes count as written, keys outside the key fields,
// text with unpaired surrogates, big integers over 255 digits, stored object
// list names over 255 Latin-1 characters, date-times outside the date-time
// range, nesting deeper than kMaxNestingDepth and values of unknown type. A
// frame that fails leaves the blocks as they were before that frame.

#include "larder/binary/binary_writer.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tunora::larder {

class Frame;
class TypeRegistry;

class BinaryWriterImpl final : public BinaryWriter {
public:
    static constexpr std::size_t kDefaultCapacity = 4096;
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    explicit BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity = kDefaultCapacity);
    ~BinaryWriterImpl() override;
    BinaryWriterImpl(const BinaryWriterImpl&) = delete;
    BinaryWriterImpl& operator=(const BinaryWriterImpl&) = delete;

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

    // Forgets what was written and keeps the last block, for the next batch.
    void clear();

    // The used bytes in one piece, valid until the next write; the blocks of
    // a writer that has several are joined first.
    QByteArrayView toBytes();
    // The used bytes block by block, in order; valid until the next write.
    std::vector<QByteArrayView> pieces() const;
    // The used bytes when they lie in one block, as most batches' do.
    std::optional<QByteArrayView> oneBlock() const {
        if (!filled_.empty()) {
            return std::nullopt;
        }
        return QByteArrayView(reinterpret_cast<const char*>(data_), qsizetype(used_));
    }
    std::size_t size() const;
    std::size_t capacity() const;

private:
    struct Block {
        std::uint8_t* data;
        std::size_t used;
        std::size_t capacity;
    };

    void reserveBytes(std::size_t n);
    // Room for n more bytes of the unit being written (see above).
    void makeRoom(std::size_t n);
    // Where the unit being written stands, as an offset into it: it stays
    // valid when the unit moves to another block.
    std::size_t mark() const { return used_ - unitStart_; }
    void rewind(std::size_t mark) { used_ = unitStart_ + mark; }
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
    // The blocks before the last, and the last one: data_, capacity_, used_.
    std::vector<Block> filled_;
    std::uint8_t* data_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    // Where the unit being written starts in the last block.
    std::size_t unitStart_ = 0;
    int depth_ = 0;
};

}  // namespace tunora::larder
