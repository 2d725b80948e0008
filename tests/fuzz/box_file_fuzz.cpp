// The box-file loader: the bytes of a whole box file walked into a keystore,
// as when a box opens.
//
// Properties: only LarderError leaves framesFromBytes (a frame whose CRC
// matched but whose content does not decode); it gives -1 or an offset
// inside the bytes; what it loaded writes back as frames (compaction must be
// able to), and those frames load in full (-1) to the same keys and the
// same frames, byte for byte.
#include "fuzz_kit.h"
#include "larder_kit.h"

#include "larder/binary/frame_helper.h"
#include "larder/box/keystore.h"
#include "larder/larder_error.h"

using namespace tunora;
using namespace tunora::larder;

namespace {

QByteArray encode(const Frame& frame) {
    return fuzz::written([&frame](BinaryWriterImpl& writer) { writer.writeFrame(frame); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytes(data, size);
    Keystore loaded;
    std::int64_t end = 0;
    if (!fuzz::onlyThrows<LarderError>("framesFromBytes", [&] {
            end = FrameHelper::framesFromBytes(bytes, loaded, fuzz::larderRegistry());
        })) {
        return 0;
    }
    FUZZ_CHECK(end == -1 || (end >= 0 && end < bytes.size()));
    fuzz::onlyThrows<>("rewriting a loaded box", [&] {
        QByteArray rewritten;
        for (qsizetype i = 0; i < loaded.length(); ++i) {
            rewritten += encode(*loaded.frameAt(i));
        }
        Keystore reloaded;
        FUZZ_CHECK(FrameHelper::framesFromBytes(rewritten, reloaded, fuzz::larderRegistry()) == -1);
        FUZZ_CHECK(reloaded.length() == loaded.length());
        for (qsizetype i = 0; i < loaded.length(); ++i) {
            FUZZ_CHECK(reloaded.keyAt(i) == loaded.keyAt(i));
            FUZZ_CHECK(encode(*reloaded.frameAt(i)) == encode(*loaded.frameAt(i)));
        }
    });
    return 0;
}
