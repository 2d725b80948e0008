#pragma once

// HTTP/1.1 message syntax shared by the client and the server (RFC 9112):
// message heads, the choice of body framing, and the chunked transfer coding.
// Nothing here does I/O.

#include "platform/http/http_headers.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tunora::wire {

// The longest head (start line and fields) either side accepts.
inline constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// The length of the head at the front of `buffer`, blank line included, or -1
// while it is incomplete. Lines may end in CRLF or a bare LF. `from` lets a
// caller that appends to the buffer resume where the last search stopped:
// pass the buffer's previous size.
qsizetype findHeadEnd(QByteArrayView buffer, qsizetype from = 0);

// Whether the first bytes of a head (not yet complete) can begin a request or
// a response, so that a peer speaking something else (a TLS handshake, say)
// is turned away at once instead of waiting for a blank line that never comes.
bool couldStartRequest(QByteArrayView partial) noexcept;
bool couldStartResponse(QByteArrayView partial) noexcept;

//   request-line = method SP request-target SP "HTTP/1." DIGIT
struct RequestHead {
    QByteArray method;
    QByteArray target;
    int minorVersion = 1;
    HttpHeaders headers;
};

//   status-line = "HTTP/1." DIGIT SP 3DIGIT [ SP reason-phrase ]
struct ResponseHead {
    int minorVersion = 1;
    int status = 0;
    QByteArray reason;
    HttpHeaders headers;
};

// Parse a complete head as found by findHeadEnd(); nullopt when it is not
// valid HTTP/1.x (a field value holding CR or NUL makes it invalid). Obsolete
// line folding is joined with a space. A request's field value may hold no
// other control character either (isHttpFieldValue(), the rule HttpHeaders
// keeps); in a response's each reads as a space.
std::optional<RequestHead> parseRequestHead(QByteArrayView head);
std::optional<ResponseHead> parseResponseHead(QByteArrayView head);

// How the body after a head is delimited.
struct BodyFraming {
    enum class Kind {
        None,        // no body at all
        Length,      // exactly `length` bytes
        Chunked,     // the chunked transfer coding
        UntilClose,  // everything until the peer closes (responses only)
    };
    Kind kind = Kind::None;
    qint64 length = 0;
};

// nullopt for framing that cannot be trusted: a Content-Length that is not a
// number or disagrees with another, or (for a request) a transfer coding other
// than chunked. Transfer-Encoding wins over Content-Length.
std::optional<BodyFraming> requestFraming(const HttpHeaders& headers);
std::optional<BodyFraming> responseFraming(const HttpHeaders& headers, int status,
                                           bool answersHead);

// An incremental decoder of the chunked transfer coding:
//
//   chunked-body = *( chunk-size [ ext ] CRLF chunk-data CRLF )
//                  "0" [ ext ] CRLF *( trailer-field CRLF ) CRLF
//
// Extensions and trailer fields are read and dropped. Line lengths are
// bounded, so a peer cannot make the decoder buffer without limit.
class ChunkedDecoder {
  public:
    enum class Status { Data, NeedMore, Done, Malformed };

    // Consumes framing from the front of `input`. Data: `out` holds 1..max
    // bytes of chunk data (taken from `input`). NeedMore: append to `input`
    // and call again. Done: the last chunk and trailers are consumed; what
    // follows in `input` belongs to the next message.
    Status decode(QByteArray& input, QByteArray& out, qsizetype max);

  private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    State state_ = State::Size;
    qint64 remaining_ = 0;
    qsizetype trailerBytes_ = 0;
};

// The line that opens a chunk of `size` bytes ("<hex>\r\n"); the chunk's data
// is followed by kChunkEnd, and the body by kLastChunk.
QByteArray chunkStart(qsizetype size);
inline constexpr char kChunkEnd[] = "\r\n";
inline constexpr char kLastChunk[] = "0\r\n\r\n";

// "<start line>\r\n", each field as "Name: value\r\n", then "\r\n".
QByteArray serializeHead(QByteArrayView startLine, const HttpHeaders& headers);

// 1*DIGIT as a non-negative number (at most 18 digits, so it cannot overflow).
std::optional<qint64> parseDecimal(QByteArrayView text) noexcept;

// The standard reason phrase of a status code ("" for codes without one).
QByteArrayView reasonPhrase(int status) noexcept;

}  // namespace tunora::wire
