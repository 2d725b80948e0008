#pragma once

// FrameHelper: the walk that turns the bytes of a whole box file into frames
// of a keystore.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace tunora::larder {

class Keystore;
class TypeRegistry;

class FrameHelper {
public:
    virtual ~FrameHelper() = default;

    // Hands every frame of the bytes, in order, to the keystore without change
    // events. Gives -1 when every byte belonged to a valid frame, else the
    // offset of the first frame that is not: incomplete, shorter than 8 bytes,
    // with a CRC that differs, or with a matching CRC but content that cannot
    // be decoded (a crafted or miswritten frame). Frames after it are never
    // read. For a frame that cannot be decoded, `undecodable` (when given)
    // receives the decoder's message; otherwise it is left empty.
    static std::int64_t framesFromBytes(QByteArrayView bytes, Keystore& keystore, const TypeRegistry& registry,
                                        QString* undecodable = nullptr);

    // Whether the frame a walk stopped at is one the end of the bytes cut
    // short, as an append interrupted part-way leaves it: fewer than the 4
    // bytes of its length remain, or its length (at least 8) says more bytes
    // than remain. `start` holds the bytes from that frame on, or at least
    // their first 4; `remaining` counts them all. A frame that is all there
    // but fails its CRC or its decoding is not cut short but damaged.
    static bool cutShort(QByteArrayView start, std::int64_t remaining);
};

}  // namespace tunora::larder
