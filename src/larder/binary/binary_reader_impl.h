#pragma once

// BinaryReaderImpl: decodes frames and values from bytes held elsewhere (the
// whole box file in memory; nothing is copied before it is decoded).
//
// A damaged or crafted input never causes undefined behaviour: every read
// requires its bytes (LarderRangeError "Not enough bytes available."),
// doubles are range-checked before they become integers, no count from the
// input reserves memory beyond what the bytes present could hold, nesting is
// bounded by kMaxNestingDepth, and malformed UTF-8 fails with LarderError.

#include "larder/binary/binary_reader.h"
#include "larder/binary/frame.h"
#include "platform/core/text_blocks.h"
#include "platform/core/text_table.h"
#include "platform/value/value.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace tunora::larder {

class TypeRegistry;

class BinaryReaderImpl final : public BinaryReader {
public:
    // The bytes must outlive the reader.
    BinaryReaderImpl(QByteArrayView bytes, const TypeRegistry& registry);

    qsizetype availableBytes() const override { return limit_ - pos_; }
    qsizetype usedBytes() const override { return pos_; }
    void skip(qsizetype bytes) override;

    int readByte() override;
    std::uint32_t readUint32() override;
    double readDouble() override;
    std::int64_t readInt() override;
    bool readBool() override;
    QString readString(std::optional<std::uint32_t> byteCount = std::nullopt) override;
    QByteArray readByteList(std::optional<std::uint32_t> length = std::nullopt) override;
    List readIntList(std::optional<std::uint32_t> length = std::nullopt) override;
    List readDoubleList(std::optional<std::uint32_t> length = std::nullopt) override;
    List readBoolList(std::optional<std::uint32_t> length = std::nullopt) override;
    List readStringList(std::optional<std::uint32_t> length = std::nullopt) override;
    List readList(std::optional<std::uint32_t> length = std::nullopt) override;
    Map readMap(std::optional<std::uint32_t> length = std::nullopt) override;
    Value readLarderList(std::optional<std::uint32_t> length = std::nullopt) override;
    Key readKey() override;
    Value read() override;

    // The frame that starts at the reader's position, whose first byte is at
    // frameOffset in the file; nullptr when the frame is incomplete or its CRC
    // differs (a torn tail), in which case the position is unspecified.
    FramePtr readFrame(std::int64_t frameOffset);

    // Requires n bytes, then lets no read go past the next n.
    void limitAvailableBytes(qsizetype n);
    void resetLimit() { limit_ = length_; }

private:
    void requireBytes(qsizetype n) const {
        if (n < 0 || n > limit_ - pos_) {
            notEnoughBytes();
        }
    }
    [[noreturn]] static void notEnoughBytes();
    QString decodeUtf8(qsizetype n);
    // A map key, with its number in mapKeys_ (SharedTextTable::kAbsent for
    // a key that is not shared). The keys of a box's records repeat from
    // record to record ("title", "videoId"): one shared text per distinct
    // short key serves all the maps this reader decodes, saving an
    // allocation per key, and the numbers tell a repeated key in one pass.
    QString readMapKey(std::uint32_t& id);

    // A text of at most maxBytes is decoded once and then shared (as a
    // lasting text where `lasting` says so and one can be had); `id` is its
    // number in the table, or SharedTextTable::kAbsent.
    QString readSharedText(SharedTextTable& shared, std::uint32_t maxBytes, std::uint32_t& id, bool lasting);
    // The lists and maps and the texts read are laid out together, one
    // record after another: a few allocations per block of records instead
    // of one per list, map and text.
    ValueArena arena_;
    TextBlocks texts_;
    // Its texts are lasting ones where they can be.
    SharedTextTable mapKeys_;
    // The last map that used each key of mapKeys_, by number.
    std::vector<std::uint32_t> keyStamps_;
    std::uint32_t maps_ = 0;
    // The key numbers of the maps being read, innermost last.
    std::vector<std::uint32_t> keyIds_;
    // Short text values repeat from record to record too ("SONG", "3:45").
    SharedTextTable shortTexts_;

    const std::uint8_t* data_;
    qsizetype length_;
    qsizetype limit_;
    qsizetype pos_ = 0;
    const TypeRegistry& registry_;
    int depth_ = 0;
};

}  // namespace tunora::larder
