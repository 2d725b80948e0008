// Message heads: finding the end of a head, parsing request and response
// heads, and the choice of body framing.
//
// Properties: none of these throws; findHeadEnd gives the same end however
// the bytes arrive; a head found is within the input; a parsed request head
// is never one the plausibility check would have turned away part-way
// (unless its method is too long for any server), and
// it writes back (serializeHead) to a head that parses to the same fields.
#include "fuzz_kit.h"

#include "platform/http/http_wire.h"

using namespace tunora;

namespace {

bool sameHeaders(const HttpHeaders& a, const HttpHeaders& b) { return a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input = fuzz::bytes(data, size);
    fuzz::onlyThrows<>("head parsing", [&] {
        const qsizetype end = wire::findHeadEnd(input);
        FUZZ_CHECK(end == -1 || (end > 0 && end <= input.size()));

        // The same search fed in two pieces, resuming where it stopped.
        const qsizetype cut = input.isEmpty() ? 0 : qsizetype(data[0]) % (input.size() + 1);
        qsizetype resumed = wire::findHeadEnd(input.first(cut));
        if (resumed == -1) {
            resumed = wire::findHeadEnd(input, cut);
        }
        FUZZ_CHECK(resumed == end);

        const QByteArrayView head = end == -1 ? input : input.first(end);
        if (auto request = wire::parseRequestHead(head)) {
            // Methods past 32 bytes are turned away early on purpose.
            for (qsizetype n = 1; n < head.size() && request->method.size() <= 32; n += 1 + n / 8) {
                FUZZ_CHECK(wire::couldStartRequest(head.first(n)));
            }
            wire::requestFraming(request->headers);
            const QByteArray line = request->method + ' ' + request->target + " HTTP/1." +
                                    QByteArray::number(request->minorVersion);
            const QByteArray written = wire::serializeHead(line, request->headers);
            const auto reread = wire::parseRequestHead(written);
            FUZZ_CHECK(reread.has_value());
            FUZZ_CHECK(reread->method == request->method && reread->target == request->target &&
                       reread->minorVersion == request->minorVersion &&
                       sameHeaders(reread->headers, request->headers));
        }
        if (auto response = wire::parseResponseHead(head)) {
            for (qsizetype n = 1; n < head.size(); n += 1 + n / 8) {
                FUZZ_CHECK(wire::couldStartResponse(head.first(n)));
            }
            for (bool answersHead : {false, true}) {
                wire::responseFraming(response->headers, response->status, answersHead);
            }
            QByteArray line = "HTTP/1." + QByteArray::number(response->minorVersion) + ' ' +
                              QByteArray::number(response->status);
            if (!response->reason.isEmpty()) {
                line += ' ' + response->reason;
            }
            const auto reread =
                wire::parseResponseHead(wire::serializeHead(line, response->headers));
            FUZZ_CHECK(reread.has_value());
            FUZZ_CHECK(reread->status == response->status && reread->reason == response->reason &&
                       sameHeaders(reread->headers, response->headers));
        }
        wire::parseDecimal(input.first(std::min<qsizetype>(input.size(), 24)));
    });
    return 0;
}
