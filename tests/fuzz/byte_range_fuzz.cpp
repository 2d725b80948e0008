// Range requests against bodies of known length.
//
// Properties: neither call throws; a selected range lies inside the body and
// is not empty; an unsatisfiable one is answered 416 with "bytes */total";
// 206 carries the Content-Range of exactly its range; 200 covers the whole
// body; the header value read again selects the same; and a range the
// server writes as "bytes=first-last" selects itself; a value the server
// would refuse, holding a control character, never reaches answerRange.
//
// Input layout: bytes 0..7 the body length (little-endian, reduced to 2^40),
// byte 8 the method; the rest is the Range value.
#include "fuzz_kit.h"

#include "platform/http/byte_range.h"
#include "platform/http/http_wire.h"

#include <cstring>

using namespace tunora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    std::uint64_t raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    const qint64 total = qint64(raw % (std::uint64_t(1) << 40));
    static const char* const kMethods[] = {"GET", "HEAD", "POST", "PUT"};
    const QByteArrayView header = fuzz::bytes(data + 9, size - 9);

    fuzz::onlyThrows<>("parseByteRange / answerRange", [&] {
        const RangeSelection selection = parseByteRange(header, total);
        FUZZ_CHECK(parseByteRange(header, total) == selection);
        if (const auto* range = std::get_if<ByteRange>(&selection)) {
            FUZZ_CHECK(0 <= range->start && range->start < range->end && range->end <= total);
            const QByteArray own = "bytes=" + QByteArray::number(range->start) + '-' +
                                   QByteArray::number(range->end - 1);
            FUZZ_CHECK(parseByteRange(own, total) == selection);
        }
        if (header.isEmpty()) {
            FUZZ_CHECK(std::holds_alternative<WholeBody>(selection));
        }

        // A field value with a control character reaches no handler: the
        // server refuses the request by the rule HttpHeaders keeps. (CR and
        // LF would end the field, or the head, instead.)
        if (!isHttpFieldValue(header)) {
            if (!header.contains('\r') && !header.contains('\n')) {
                FUZZ_CHECK(!wire::parseRequestHead(
                    "GET / HTTP/1.1\r\nRange: " + header.toByteArray() + "\r\n\r\n"));
            }
            return;
        }
        HttpServerRequest request;
        request.method = kMethods[data[8] % 4];
        request.headers.add("Range", header.toByteArray());
        HttpHeaders headers;
        const RangeAnswer answer = answerRange(request, total, headers);
        FUZZ_CHECK(headers.value("Accept-Ranges") == "bytes");
        const bool readsRange = request.method == "GET" || request.method == "HEAD";
        switch (answer.status) {
            case 200:
                FUZZ_CHECK(answer.range == (ByteRange{0, total}));
                FUZZ_CHECK(!headers.contains("Content-Range"));
                FUZZ_CHECK(!readsRange || std::holds_alternative<WholeBody>(selection));
                break;
            case 206:
                FUZZ_CHECK(readsRange && std::get<ByteRange>(selection) == answer.range);
                FUZZ_CHECK(headers.value("Content-Range") ==
                           "bytes " + QByteArray::number(answer.range.start) + '-' +
                               QByteArray::number(answer.range.end - 1) + '/' +
                               QByteArray::number(total));
                break;
            case 416:
                FUZZ_CHECK(readsRange && std::holds_alternative<UnsatisfiableRange>(selection));
                FUZZ_CHECK(answer.range.length() == 0);
                FUZZ_CHECK(headers.value("Content-Range") ==
                           "bytes */" + QByteArray::number(total));
                break;
            default: FUZZ_CHECK(!"a status other than 200, 206 or 416");
        }

        HttpHeaders untouched;
        FUZZ_CHECK(answerRange(request, total, untouched, false).range == (ByteRange{0, total}));
        FUZZ_CHECK(untouched.isEmpty());
    });
    return 0;
}
