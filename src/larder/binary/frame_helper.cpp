/*
 * Decodes box bytes into frames for the keystore, keeping those ahead of the first bad one, and
 * judges from a length field whether a frame runs past the bytes left.
 */
#include "larder/binary/frame_helper.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/box/keystore.h"
#include "larder/larder_error.h"

namespace tunora::larder {

std::int64_t FrameHelper::framesFromBytes(QByteArrayView bytes, Keystore& keystore, const TypeRegistry& registry,
                                          QString* undecodable) {
    if (undecodable) {
        undecodable->clear();
    }
    BinaryReaderImpl reader(bytes, registry);
    std::vector<FramePtr> frames;
    while (reader.availableBytes() != 0) {
        // Taken before the read, so a failure reports where the bad frame starts: after good
        // frames of 13 and 11 bytes, 24.
        const std::int64_t position = reader.usedBytes();
        FramePtr frame;
        try {
            frame = reader.readFrame(position);
        } catch (const LarderError& e) {
            // Damage the CRC did not catch: stopping here keeps the box
            // openable, as a torn tail does.
            if (undecodable) {
                *undecodable = e.message();
            }
            keystore.load(std::move(frames));
            return position;
        }
        // Stops like the exception above, but leaves undecodable empty.
        if (!frame) {
            keystore.load(std::move(frames));
            return position;
        }
        frames.push_back(std::move(frame));
    }
    keystore.load(std::move(frames));
    return -1;
}

bool FrameHelper::cutShort(QByteArrayView start, std::int64_t remaining) {
    if (remaining < 4) {
        return true;
    }
    if (start.size() < 4) {
        throw ProgramError(QStringLiteral("cutShort: the length of the frame is missing"));
    }
    // The cast to uint8_t keeps a byte such as 0x87 from being sign-extended where char is signed.
    const auto byte = [&](int i) { return std::uint32_t(std::uint8_t(start[i])); };
    const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    // A length below 8 is damage, not a cut. Length 13 with 10 bytes remaining gives true, with 13
    // false.
    return length >= 8 && std::int64_t(length) > remaining;
}

}  // namespace tunora::larder
