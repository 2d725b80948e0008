#include "larder/binary/frame_helper.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/box/keystore.h"

namespace tunora::larder {

std::int64_t FrameHelper::framesFromBytes(QByteArrayView bytes, Keystore& keystore, const TypeRegistry& registry) {
    BinaryReaderImpl reader(bytes, registry);
    while (reader.availableBytes() != 0) {
        const std::int64_t position = reader.usedBytes();
        FramePtr frame = reader.readFrame(position);
        if (!frame) {
            return position;
        }
        keystore.insert(std::move(frame), false, false);
    }
    return -1;
}

}  // namespace tunora::larder
