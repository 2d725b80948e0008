#include "larder/binary/frame_helper.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/box/keystore.h"
#include "larder/larder_error.h"

namespace tunora::larder {

std::int64_t FrameHelper::framesFromBytes(QByteArrayView bytes, Keystore& keystore,
                                          const TypeRegistry& registry, QString* undecodable) {
    if (undecodable) {
        undecodable->clear();
    }
    BinaryReaderImpl reader(bytes, registry);
    std::vector<FramePtr> frames;
    while (reader.availableBytes() != 0) {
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
        if (!frame) {
            keystore.load(std::move(frames));
            return position;
        }
        frames.push_back(std::move(frame));
    }
    keystore.load(std::move(frames));
    return -1;
}

}  // namespace tunora::larder
