// The store's value decoder: one value (type byte and body) read from bytes.
//
// Properties: only LarderError (LarderRangeError among them) leaves read();
// it never reads past the bytes; whatever it decodes, the writer encodes
// without error, and that encoding decodes to a value whose encoding is the
// same bytes (the encoding is a fixed point after one round).
#include "fuzz_kit.h"
#include "larder_kit.h"

#include "larder/binary/binary_reader_impl.h"
#include "larder/larder_error.h"

using namespace tunora;
using namespace tunora::larder;

namespace {

QByteArray encode(const Value& value) {
    return fuzz::written([&value](BinaryWriterImpl& writer) { writer.write(value); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes = fuzz::bytes(data, size);
    Value value;
    qsizetype used = 0;
    if (!fuzz::onlyThrows<LarderError>("BinaryReaderImpl::read", [&] {
            BinaryReaderImpl reader(bytes, fuzz::larderRegistry());
            value = reader.read();
            used = reader.usedBytes();
            FUZZ_CHECK(reader.availableBytes() == bytes.size() - used);
        })) {
        return 0;
    }
    FUZZ_CHECK(used >= 1 && used <= bytes.size());
    fuzz::onlyThrows<>("re-encoding a decoded value", [&] {
        const QByteArray once = encode(value);
        BinaryReaderImpl reader(once, fuzz::larderRegistry());
        const Value again = reader.read();
        FUZZ_CHECK(reader.availableBytes() == 0);
        FUZZ_CHECK(encode(again) == once);
    });
    return 0;
}
