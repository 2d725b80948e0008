/*
 * Turns a Range header into a status and a span of the body, then sends that span from a source
 * opened for it. serveByteRanges() takes its decision from answerRange(), which reads the header
 * through parseByteRange() and writes the outcome into the response headers, so this must happen
 * before those headers are moved to the responder. Spans are half-open in the code but inclusive
 * on the wire; the shift by one is made where a header is read or written. bytesSource() serves
 * bodies already in memory.
 */
#include "platform/http/byte_range.h"

#include "platform/http/http_wire.h"

#include <memory>

namespace tunora {

RangeSelection parseByteRange(QByteArrayView header, qint64 total) {
    header = trimOws(header);
    const qsizetype equals = header.indexOf('=');
    if (equals < 0 || !equalsIgnoringCase(trimOws(header.first(equals)), "bytes")) {
        return WholeBody{};
    }
    const QByteArrayView spec = trimOws(header.sliced(equals + 1));
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0 || spec.contains(',')) {
        return WholeBody{};
    }
    const QByteArrayView firstText = trimOws(spec.first(dash));
    const QByteArrayView lastText = trimOws(spec.sliced(dash + 1));
    if (firstText.isEmpty()) {
        const auto suffix = wire::parseDecimal(lastText);
        if (!suffix) {
            return WholeBody{};
        }
        if (*suffix == 0 || total == 0) {
            return UnsatisfiableRange{};
        }
        // A suffix longer than the body selects all of it: bytes=-500 gives [1500, 2000) of 2000
        // bytes, but [0, 300) of 300.
        return ByteRange{qMax<qint64>(0, total - *suffix), total};
    }
    const auto first = wire::parseDecimal(firstText);
    const auto last =
        lastText.isEmpty() ? std::optional<qint64>(total - 1) : wire::parseDecimal(lastText);
    // The order of the positions is checked only when a last one was written. For bytes=0- and an
    // empty body, last is -1, yet the range must get past this test to be answered as
    // unsatisfiable below, not ignored.
    if (!first || !last || (!lastText.isEmpty() && *last < *first)) {
        return WholeBody{};
    }
    if (*first >= total) {
        return UnsatisfiableRange{};
    }
    // The written last position is inclusive and may lie past the end: bytes=100-199 of 150 bytes
    // gives [100, 150).
    return ByteRange{*first, qMin(*last + 1, total)};
}

RangeAnswer answerRange(const HttpServerRequest& request, qint64 total, HttpHeaders& headers,
                        bool honourRange) {
    if (!honourRange) {
        return {200, {0, total}};
    }
    headers.set("Accept-Ranges", "bytes");
    const bool readsRange = request.method == "GET" || request.method == "HEAD";
    const RangeSelection selection = readsRange
                                         ? parseByteRange(request.headers.value("Range"), total)
                                         : RangeSelection(WholeBody{});
    if (std::holds_alternative<UnsatisfiableRange>(selection)) {
        headers.set("Content-Range", "bytes */" + QByteArray::number(total));
        return {416, {0, 0}};
    }
    if (const auto* range = std::get_if<ByteRange>(&selection)) {
        headers.set("Content-Range", "bytes " + QByteArray::number(range->start) + '-' +
                                         QByteArray::number(range->end - 1) + '/' +
                                         QByteArray::number(total));
        return {206, *range};
    }
    return {200, {0, total}};
}

QCoro::Task<> serveByteRanges(HttpResponder& responder, qint64 total, HttpHeaders headers,
                              RangeSource open, bool honourRange) {
    const RangeAnswer answer = answerRange(responder.request(), total, headers, honourRange);
    // A HEAD response still announces the length of the selected range, though no body follows.
    if (answer.range.length() == 0 || responder.request().method == "HEAD") {
        co_await responder.start(answer.status, std::move(headers), answer.range.length());
        co_await responder.finish();
        co_return;
    }
    ByteSource source = co_await open(answer.range.start, answer.range.end);
    co_await responder.stream(answer.status, std::move(headers), answer.range.length(),
                              std::move(source));
}

ByteSource bytesSource(QByteArray bytes, qsizetype piece) {
    // The position lives outside the function object, so every call, and every copy of the source,
    // advances the same one.
    auto offset = std::make_shared<qsizetype>(0);
    // A capture-less coroutine taking its state by value: the std::function
    // may be destroyed while a call's frame is alive.
    struct Next {
        static QCoro::Task<std::optional<QByteArray>> run(QByteArray bytes,
                                                          std::shared_ptr<qsizetype> offset,
                                                          qsizetype piece) {
            if (*offset >= bytes.size()) {
                co_return std::nullopt;
            }
            const qsizetype n = qMin(piece, bytes.size() - *offset);
            // Whole-buffer pieces are shared; others are slices (a copy).
            QByteArray out = (*offset == 0 && n == bytes.size()) ? bytes : bytes.sliced(*offset, n);
            *offset += n;
            co_return out;
        }
    };
    return [bytes = std::move(bytes), offset, piece] { return Next::run(bytes, offset, piece); };
}

}  // namespace tunora
