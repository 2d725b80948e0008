// The chunked transfer coding.
//
// Properties: the decoder never throws; it gives the same bytes and the same
// outcome (done with the same rest of the input, malformed, or wanting more)
// however the input is split into arrivals and whatever the piece size;
// it never gives more than asked; and a body written with chunkStart,
// kChunkEnd and kLastChunk decodes back to itself.
//
// Input layout: byte 0 chooses the piece size, byte 1 the arrival sizes;
// the rest is the coded body.
#include "fuzz_kit.h"

#include "platform/http/http_wire.h"

using namespace tunora;

namespace {

struct Outcome {
    QByteArray data;
    wire::ChunkedDecoder::Status end = wire::ChunkedDecoder::Status::NeedMore;
    QByteArray rest;  // what follows the body, when done
};

// Feeds `coded` in arrivals of `step` bytes (all at once for 0), pulling at
// most `max` bytes at a time.
Outcome decode(QByteArrayView coded, qsizetype step, qsizetype max) {
    using Status = wire::ChunkedDecoder::Status;
    wire::ChunkedDecoder decoder;
    Outcome out;
    QByteArray input;
    qsizetype fed = 0;
    for (;;) {
        QByteArray piece;
        const Status status = decoder.decode(input, piece, max);
        if (status == Status::Data) {
            FUZZ_CHECK(!piece.isEmpty() && piece.size() <= max);
            out.data += piece;
            continue;
        }
        FUZZ_CHECK(piece.isEmpty());
        if (status == Status::NeedMore && fed < coded.size()) {
            const qsizetype n = step == 0 ? coded.size() - fed : std::min(step, coded.size() - fed);
            input.append(coded.sliced(fed, n));
            fed += n;
            continue;
        }
        out.end = status;
        if (status == Status::Done) {
            out.rest = input + coded.sliced(fed).toByteArray();
        }
        return out;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const qsizetype max = 1 + data[0] % 64;
    const qsizetype step = 1 + data[1] % 17;
    const QByteArrayView coded = fuzz::bytes(data + 2, size - 2);
    fuzz::onlyThrows<>("ChunkedDecoder::decode", [&] {
        const Outcome whole = decode(coded, 0, 1 << 20);
        const Outcome split = decode(coded, step, max);
        FUZZ_CHECK(split.end == whole.end);
        FUZZ_CHECK(split.data == whole.data);
        FUZZ_CHECK(split.rest == whole.rest);
        if (whole.end == wire::ChunkedDecoder::Status::Done) {
            FUZZ_CHECK(whole.data.size() <= coded.size());
        }

        // Writing: the raw input as a body cut into chunks of `max` bytes.
        QByteArray written;
        for (qsizetype at = 0; at < coded.size(); at += max) {
            const QByteArrayView chunk = coded.sliced(at, std::min(max, coded.size() - at));
            written += wire::chunkStart(chunk.size()) + chunk.toByteArray() + wire::kChunkEnd;
        }
        written += wire::kLastChunk;
        const Outcome reread = decode(written, step, max);
        FUZZ_CHECK(reread.end == wire::ChunkedDecoder::Status::Done);
        FUZZ_CHECK(reread.data == coded);
        FUZZ_CHECK(reread.rest.isEmpty());
    });
    return 0;
}
