#pragma once

// FrameHelper: the walk that turns the bytes of a whole box file into frames
// of a keystore.

#include <QByteArrayView>

#include <cstdint>

namespace tunora::larder {

class Keystore;
class TypeRegistry;

class FrameHelper {
public:
    virtual ~FrameHelper() = default;

    // Hands every frame of the bytes, in order, to the keystore without change
    // events. Gives -1 when every byte belonged to a valid frame, else the
    // offset of the first byte that does not (a torn or damaged tail: frames
    // after it are never read). A frame whose CRC matched but whose content
    // cannot be decoded fails with the decoder's LarderError.
    static std::int64_t framesFromBytes(QByteArrayView bytes, Keystore& keystore, const TypeRegistry& registry);
};

}  // namespace tunora::larder
