#pragma once

// Single byte ranges (RFC 9110 §14), for servers that answer Range requests
// from a source of known length:
//
//   Range      = "bytes" "=" range-spec
//   range-spec = first-pos "-" [ last-pos ]    e.g. bytes=0-, bytes=100-199
//              / "-" suffix-length             e.g. bytes=-500 (the last 500)
//
// A Range that does not parse, names another unit or lists several ranges is
// ignored (the whole body is sent with 200), as the RFC allows. One that
// parses but selects nothing (first-pos at or past the end, a zero suffix, an
// empty body) is unsatisfiable: 416 with "Content-Range: bytes */total".

#include "platform/http/http_server.h"

#include <QByteArrayView>
#include <QCoroTask>

#include <functional>
#include <variant>

namespace tunora {

// The bytes [start, end) of the body.
struct ByteRange {
    qint64 start = 0;
    qint64 end = 0;
    qint64 length() const noexcept { return end - start; }
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

struct WholeBody {
    friend bool operator==(const WholeBody&, const WholeBody&) = default;
};

struct UnsatisfiableRange {
    friend bool operator==(const UnsatisfiableRange&, const UnsatisfiableRange&) = default;
};

using RangeSelection = std::variant<WholeBody, ByteRange, UnsatisfiableRange>;

// What a Range header value selects from a body of `total` bytes; an empty
// value selects the whole body.
RangeSelection parseByteRange(QByteArrayView header, qint64 total);

// How to answer a request for a body of `total` bytes: 200 with [0, total),
// 206 with the selected range, or 416 with an empty range. Adds
// "Accept-Ranges: bytes" and the Content-Range of 206 and 416 to `headers`.
// With `honourRange` false, a Range is ignored and nothing is added. Only GET
// and HEAD read a Range.
struct RangeAnswer {
    int status = 200;
    ByteRange range;
};
RangeAnswer answerRange(const HttpServerRequest& request, qint64 total, HttpHeaders& headers,
                        bool honourRange = true);

// Opens a source giving exactly the bytes [start, end) of the body.
using RangeSource = std::function<QCoro::Task<ByteSource>(qint64 start, qint64 end)>;

// Answers the responder's request from a body of `total` bytes as
// answerRange() decides; `headers` are added to the response (Content-Type,
// say). The source is opened only
// when there are bytes to send: not for HEAD, 416 or an empty range. A source
// that ends early has the connection closed, so the client sees a cut body.
QCoro::Task<> serveByteRanges(HttpResponder& responder, qint64 total, HttpHeaders headers,
                              RangeSource open, bool honourRange = true);

// A source over bytes in memory, given out in pieces of at most `piece` bytes
// (shared, not copied).
ByteSource bytesSource(QByteArray bytes, qsizetype piece = 256 * 1024);

}  // namespace tunora
