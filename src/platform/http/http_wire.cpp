/*
 * Turns HTTP/1.x heads and chunked bodies from bytes into structures and back, without doing any
 * I/O itself. For incoming data, findHeadEnd finds where the head stops in a growing buffer,
 * parseRequestHead or parseResponseHead reads it, and requestFraming or responseFraming tells from
 * its fields how the body ends; ChunkedDecoder then unpacks a chunked body. Both head parsers
 * share one line splitter and one field reader, which is strict for requests and lenient for
 * responses. Only ChunkedDecoder keeps state between calls. Input that cannot be accepted comes
 * back as nullopt or Status::Malformed.
 */
#include "platform/http/http_wire.h"

#include "platform/core/text.h"

namespace tunora::wire {

namespace {

constexpr qsizetype kMaxChunkLine = 4096;  // size and extensions
// Bounds the trailer section as a whole, not each of its lines.
constexpr qsizetype kMaxTrailerBytes = kMaxHeadBytes;

// Takes the next line of `rest`, without its CRLF or LF.
bool takeLine(QByteArrayView& rest, QByteArrayView& line) {
    if (rest.isEmpty()) {
        return false;
    }
    // A last line without LF is still handed out, once: "a\r\nb" gives "a", then "b", then false.
    // Only one CR is dropped, so a second one stays in the line for fieldValue to refuse.
    const qsizetype lf = rest.indexOf('\n');
    line = lf < 0 ? rest : rest.first(lf);
    rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return true;
}

// What a received field value may hold of the control characters other than
// CR and NUL (which no reader may see, as they could cut it short in the
// hands of another).
enum class Controls {
    Refuse,   // none: a request is held to what HttpHeaders accepts
    AsSpace,  // each reads as a space (RFC 9110 §5.5), so that an odd field
              // of an answer costs nothing of the rest of its head
};

// A received field value, trimmed, or nullopt for one that must be refused.
std::optional<QByteArray> fieldValue(QByteArrayView value, Controls controls) {
    // The CR of the line ending is already gone, so one found here stands inside the value. Both
    // modes refuse it.
    if (value.contains('\r') || value.contains('\0')) {
        return std::nullopt;
    }
    if (controls == Controls::Refuse) {
        if (!isHttpFieldValue(value)) {
            return std::nullopt;
        }
        return trimOws(value).toByteArray();
    }
    // Controls are replaced before trimming, so one at either end vanishes with the white space
    // instead of leaving a space behind.
    QByteArray out = value.toByteArray();
    for (char& c : out) {
        if (isHttpControl(c)) {
            c = ' ';
        }
    }
    return trimOws(out).toByteArray();
}

// Reads "name: value" lines up to the blank line that ends the head.
bool parseFields(QByteArrayView rest, Controls controls, HttpHeaders& headers) {
    // The field read last is held back here and added only once the next field line, or the end,
    // shows that no continuation line follows it.
    QByteArray name;
    QByteArray value;
    QByteArrayView line;
    // Running out of bytes ends the loop just as the blank line does, so it is findHeadEnd, not
    // this loop, that tells whether a head is complete.
    while (takeLine(rest, line) && !line.isEmpty()) {
        if (line.front() == ' ' || line.front() == '\t') {
            if (name.isEmpty()) {
                return false;  // a continuation with nothing to continue
            }
            const std::optional<QByteArray> more = fieldValue(line, controls);
            if (!more) {
                return false;
            }
            // Joined by one space; a blank continuation adds nothing, so a
            // value never gains white space at either end.
            if (!more->isEmpty()) {
                if (!value.isEmpty()) {
                    value += ' ';
                }
                value += *more;
            }
            continue;
        }
        // Moves the held field out. Both variables are assigned anew below before they are read
        // again.
        if (!name.isEmpty()) {
            headers.add(std::move(name), std::move(value));
        }
        const qsizetype colon = line.indexOf(':');
        // A colon at 0 means an empty name, and -1 means no colon at all.
        if (colon <= 0 || !isHttpToken(line.first(colon))) {
            return false;  // also refuses white space before the colon
        }
        std::optional<QByteArray> v = fieldValue(line.sliced(colon + 1), controls);
        if (!v) {
            return false;
        }
        name = line.first(colon).toByteArray();
        value = std::move(*v);
    }
    if (!name.isEmpty()) {
        headers.add(std::move(name), std::move(value));
    }
    return true;
}

// "HTTP/1.x" → x.
std::optional<int> parseVersion(QByteArrayView text) {
    // The size is tested first, which keeps text[7] in range. "HTTP/1.1" gives 1, while "HTTP/2.0"
    // gives nullopt.
    if (text.size() != 8 || !text.startsWith("HTTP/1.") || text[7] < '0' || text[7] > '9') {
        return std::nullopt;
    }
    return text[7] - '0';
}

// Every Content-Length value (a repeated field or a list) must be the same number.
std::optional<std::optional<qint64>> contentLength(const HttpHeaders& headers) {
    // Two levels of optional: the outer is empty when the values are unusable, the inner when
    // there is no such field. "5, 5" gives 5, while "5, 6" is unusable.
    std::optional<qint64> length;
    bool valid = true;
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoringCase(name, "Content-Length")) {
            continue;
        }
        // An empty value is refused here explicitly, so it cannot pass for an absent field.
        if (trimOws(value).isEmpty()) {
            valid = false;
        }
        forEachListItem(value, [&](QByteArrayView item) {
            const auto n = parseDecimal(item);
            // Once false, valid stays false, so what length holds after a mismatch no longer
            // matters.
            valid = valid && n && (!length || *length == *n);
            if (n) {
                length = n;
            }
        });
    }
    if (!valid) {
        return std::nullopt;
    }
    return length;
}

// The transfer codings, and whether the last one is chunked.
struct Codings {
    int count = 0;
    bool lastIsChunked = false;
};

Codings transferCodings(const HttpHeaders& headers) {
    Codings codings;
    forEachListItem(headers.value("Transfer-Encoding"), [&](QByteArrayView item) {
        ++codings.count;
        // Overwritten by each item, so it ends up describing the last: "gzip, chunked" gives a
        // count of 2 and true, "chunked, gzip" a count of 2 and false.
        codings.lastIsChunked = equalsIgnoringCase(item, "chunked");
    });
    return codings;
}

}  // namespace

// Accepts digits only, with no sign or white space. Eighteen digits at most stay below the largest
// qint64 (about 9.2e18), so the sum below cannot overflow; leading zeros count towards the
// eighteen.
std::optional<qint64> parseDecimal(QByteArrayView text) noexcept {
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// Returns the offset just past the blank line, or -1. `from` is where the bytes not yet searched
// begin. With "A\r\n\r" searched and "\n" appended, from is 4, the search restarts at 2, finds the
// LF there and returns 5.
qsizetype findHeadEnd(QByteArrayView buffer, qsizetype from) {
    // The blank line is "\n\r\n" or "\n\n"; step back so that a terminator
    // split across two appends is still seen.
    for (qsizetype i = qMax<qsizetype>(0, from - 2); i < buffer.size(); ++i) {
        // Jumps straight to the next LF. One too near the end of the buffer to be judged fails the
        // bounds checks below and is looked at again on the next call.
        i = buffer.indexOf('\n', i);
        if (i < 0) {
            return -1;
        }
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
            return i + 2;
        }
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
            return i + 3;
        }
    }
    return -1;
}

// Judges the first bytes before a whole head is there. An empty buffer and "GET" pass; a leading
// space, a non-token character or a 33rd method character fails. Nothing after the first space is
// looked at.
bool couldStartRequest(QByteArrayView partial) noexcept {
    constexpr qsizetype kLongestMethod = 32;
    for (qsizetype i = 0; i < partial.size(); ++i) {
        if (partial[i] == ' ') {
            return i > 0;
        }
        if (!isHttpTokenChar(partial[i]) || i >= kLongestMethod) {
            return false;
        }
    }
    return true;
}

bool couldStartResponse(QByteArrayView partial) noexcept {
    const QByteArrayView prefix("HTTP/1.");
    // Compares only as many bytes as have arrived, so "HT" and an empty buffer pass while "HX"
    // fails.
    const qsizetype n = qMin(partial.size(), prefix.size());
    return partial.first(n) == prefix.first(n);
}

std::optional<RequestHead> parseRequestHead(QByteArrayView head) {
    QByteArrayView line;
    if (!takeLine(head, line)) {
        return std::nullopt;
    }
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    // Refuses a line with a single space (first equals last) and one with an empty target (last is
    // first + 1). For "GET /a HTTP/1.1", first is 3 and last is 6, which leaves the two bytes
    // "/a".
    if (first <= 0 || last <= first + 1) {
        return std::nullopt;
    }
    RequestHead request;
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, last - first - 1);
    const auto version = parseVersion(line.sliced(last + 1));
    if (!isHttpToken(method) || !version) {
        return std::nullopt;
    }
    // The target is cut at the outermost spaces, so any extra space in the line lands inside it
    // and is refused here. The cast to uchar matters: where char is signed, bytes from 0x80 up
    // would be negative and be refused as well.
    for (char c : target) {
        if (uchar(c) <= 0x20 || uchar(c) == 0x7f) {
            return std::nullopt;
        }
    }
    request.method = method.toByteArray();
    request.target = target.toByteArray();
    request.minorVersion = *version;
    if (!parseFields(head, Controls::Refuse, request.headers)) {
        return std::nullopt;
    }
    return request;
}

std::optional<ResponseHead> parseResponseHead(QByteArrayView head) {
    QByteArrayView line;
    if (!takeLine(head, line)) {
        return std::nullopt;
    }
    ResponseHead response;
    // qMin keeps first() within a short line, which parseVersion then refuses.
    const auto version = parseVersion(line.first(qMin<qsizetype>(8, line.size())));
    // The size test guards line[8] and the slice of the status. "HTTP/1.1 200" passes without a
    // reason; "HTTP/1.1 2000" fails because line[12] is not a space.
    if (!version || line.size() < 12 || line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
        return std::nullopt;
    }
    const auto status = parseDecimal(line.sliced(9, 3));
    if (!status || *status < 100) {
        return std::nullopt;
    }
    response.minorVersion = *version;
    response.status = int(*status);
    std::optional<QByteArray> reason = line.size() > 13
                                           ? fieldValue(line.sliced(13), Controls::AsSpace)
                                           : std::optional<QByteArray>(QByteArray());
    if (!reason || !parseFields(head, Controls::AsSpace, response.headers)) {
        return std::nullopt;
    }
    response.reason = std::move(*reason);
    return response;
}

std::optional<BodyFraming> requestFraming(const HttpHeaders& headers) {
    const Codings codings = transferCodings(headers);
    if (codings.count > 0) {
        // Only chunked alone can be decoded; anything else leaves the end of
        // the body unknown, so the request cannot be read.
        if (codings.count != 1 || !codings.lastIsChunked) {
            return std::nullopt;
        }
        return BodyFraming{BodyFraming::Kind::Chunked};
    }
    const auto length = contentLength(headers);
    if (!length) {
        return std::nullopt;
    }
    // No Content-Length means no body here, whereas responseFraming reads such a message until the
    // connection closes.
    if (!*length || **length == 0) {
        return BodyFraming{BodyFraming::Kind::None};
    }
    return BodyFraming{BodyFraming::Kind::Length, **length};
}

std::optional<BodyFraming> responseFraming(const HttpHeaders& headers, int status,
                                           bool answersHead) {
    // Must come before the fields are read: an answer to HEAD carries the Content-Length of the
    // GET answer, and a reader trusting it would wait for bytes that never come.
    if (answersHead || status / 100 == 1 || status == 204 || status == 304) {
        return BodyFraming{BodyFraming::Kind::None};
    }
    const Codings codings = transferCodings(headers);
    // Unlike in a request, a last coding other than chunked still leaves a usable end, since the
    // sender can mark it by closing.
    if (codings.count > 0) {
        return BodyFraming{codings.lastIsChunked ? BodyFraming::Kind::Chunked
                                                 : BodyFraming::Kind::UntilClose};
    }
    const auto length = contentLength(headers);
    if (!length) {
        return std::nullopt;
    }
    if (!*length) {
        return BodyFraming{BodyFraming::Kind::UntilClose};
    }
    return BodyFraming{**length == 0 ? BodyFraming::Kind::None : BodyFraming::Kind::Length,
                       **length};
}

// Consumes from the front of input and returns after each piece, so the caller repeats the call
// until NeedMore, Done or Malformed. "5\r\nhello\r\n0\r\n\r\n" gives Data with "hello", then Done.
// out is set only with Data, and a piece has max bytes at most; max must be above zero, or no data
// would ever be taken.
ChunkedDecoder::Status ChunkedDecoder::decode(QByteArray& input, QByteArray& out, qsizetype max) {
    for (;;) {
        switch (state_) {
            case State::Size: {
                const qsizetype lf = input.indexOf('\n');
                if (lf < 0) {
                    return input.size() > kMaxChunkLine ? Status::Malformed : Status::NeedMore;
                }
                if (lf > kMaxChunkLine) {
                    return Status::Malformed;  // as when the line arrives in pieces
                }
                QByteArrayView line = QByteArrayView(input).first(lf);
                if (line.endsWith('\r')) {
                    line.chop(1);
                }
                const qsizetype semicolon = line.indexOf(';');
                line = trimOws(semicolon < 0 ? line : line.first(semicolon));
                // Fifteen hex digits fill 60 bits, so the size always fits a qint64. "1a;x=1" is
                // cut to "1a" and gives 26.
                if (line.isEmpty() || line.size() > 15) {
                    return Status::Malformed;
                }
                qint64 size = 0;
                for (char c : line) {
                    const int digit = hexDigitValue(c);
                    if (digit < 0) {
                        return Status::Malformed;
                    }
                    size = size * 16 + digit;
                }
                // Only now may the line go, because the view parsed above points into input.
                input.remove(0, lf + 1);
                remaining_ = size;
                state_ = size == 0 ? State::Trailer : State::Data;
                break;
            }
            case State::Data: {
                if (input.isEmpty()) {
                    return Status::NeedMore;
                }
                // The minimum is taken as qint64 because remaining_ may exceed a narrower
                // qsizetype; the result is no larger than input, so the cast loses nothing.
                const qsizetype n =
                    qsizetype(qMin<qint64>(qMin<qint64>(remaining_, input.size()), max));
                if (n == input.size()) {
                    out = std::exchange(input, QByteArray());  // the whole buffer is data: no copy
                } else {
                    out = input.first(n);
                    input.remove(0, n);  // O(1) at the front of a QByteArray
                }
                remaining_ -= n;
                // Leaving at zero means State::Data is only entered or kept with bytes still owed.
                if (remaining_ == 0) {
                    state_ = State::DataEnd;
                }
                return Status::Data;
            }
            case State::DataEnd:
                if (input.startsWith('\n')) {
                    input.remove(0, 1);
                } else if (input.startsWith("\r\n")) {
                    input.remove(0, 2);
                } else if (input.isEmpty() || input == "\r") {
                    return Status::NeedMore;
                } else {
                    return Status::Malformed;
                }
                state_ = State::Size;
                break;
            case State::Trailer: {
                const qsizetype lf = input.indexOf('\n');
                if (lf < 0) {
                    // Lines already removed and the unfinished one count together, so the limit
                    // holds however the trailer arrives. Trailer fields are dropped unread.
                    return trailerBytes_ + input.size() > kMaxTrailerBytes ? Status::Malformed
                                                                           : Status::NeedMore;
                }
                const bool blank = lf == 0 || (lf == 1 && input[0] == '\r');
                trailerBytes_ += lf + 1;
                input.remove(0, lf + 1);
                if (blank) {
                    state_ = State::Done;
                    return Status::Done;
                }
                if (trailerBytes_ > kMaxTrailerBytes) {
                    return Status::Malformed;
                }
                break;
            }
            // Further calls change nothing, so bytes after the body stay in input for the caller.
            case State::Done: return Status::Done;
        }
    }
}

// Writes the size line alone: 26 gives "1a\r\n". The data and its closing CRLF are left to the
// caller.
QByteArray chunkStart(qsizetype size) { return QByteArray::number(qint64(size), 16) + "\r\n"; }

QByteArray serializeHead(QByteArrayView startLine, const HttpHeaders& headers) {
    // The 4 covers the CRLF of the start line and the final blank line; the 4 per field covers ":
    // " and CRLF. The reserved size is therefore exact.
    qsizetype size = startLine.size() + 4;
    for (const auto& [name, value] : headers) {
        size += name.size() + value.size() + 4;
    }
    QByteArray out;
    out.reserve(size);
    out += startLine;
    out += "\r\n";
    for (const auto& [name, value] : headers) {
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "\r\n";
    return out;
}

// The views point at string literals and so stay valid after the call. A status not listed gives
// an empty phrase.
QByteArrayView reasonPhrase(int status) noexcept {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}

}  // namespace tunora::wire
