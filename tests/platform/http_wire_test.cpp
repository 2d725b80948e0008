// The HTTP/1.1 syntax shared by client and server: heads, framing, the
// chunked coding, header fields, media types and body text.
#include "platform/http/http_wire.h"
#include "platform/http/http_headers.h"
#include "platform/http/media_type.h"

#include "platform/core/error.h"

#include <gtest/gtest.h>

namespace tunora {
namespace {

using wire::BodyFraming;

// The target is compared still percent-encoded, so the parser must pass it on undecoded. A line
// that starts with white space continues the field before it: "first" and the indented "second"
// join with a single space, whatever the indent.
TEST(HttpWire, RequestHeadKeepsFieldsInOrderAndCase) {
    const QByteArray text =
        "POST /a%20b?x=1 HTTP/1.1\r\nHost: h\r\nx-Lower: 1\r\nX-Fold: first\r\n  "
        "second\r\nX-Lower: 2\r\nX-Blank: v\r\n \t\r\nX-Empty:\r\n more\r\n\r\n";
    // The result is the offset just past the blank line, here the whole text. The continuation
    // line holding only a space and a tab must not be taken for that blank line, or the head would
    // end before X-Empty.
    ASSERT_EQ(wire::findHeadEnd(text), text.size());
    const auto head = wire::parseRequestHead(text);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->target, "/a%20b?x=1");
    EXPECT_EQ(head->minorVersion, 1);
    const std::vector<HttpHeaders::Entry> expected{
        {"Host", "h"},      {"x-Lower", "1"}, {"X-Fold", "first second"},
        {"X-Lower", "2"},   {"X-Blank", "v"},  // a blank continuation adds no white space
        {"X-Empty", "more"}};
    EXPECT_EQ(head->headers.entries(), expected);
    // Entries stay separate in the list. Only this lookup joins them, in order, with a bare comma
    // and with x-Lower and X-Lower counted as one name.
    EXPECT_EQ(head->headers.value("X-LOWER"), "1,2");
}

TEST(HttpWire, HeadEndIsFoundAcrossAppendsAndWithBareLineFeeds) {
    // The blank line is cut in half here: its CR has arrived, its LF has not.
    QByteArray buffer = "GET / HTTP/1.1\r\nA: b\r\n\r";
    EXPECT_EQ(wire::findHeadEnd(buffer), -1);
    const qsizetype before = buffer.size();
    buffer += "\nbody";
    // The second argument tells how much was already searched. The head's last line breaks began
    // before that offset, so the search has to look back a little: 23 bytes were there, the LF
    // makes the head 24 long, and "body" is the 4 left over.
    EXPECT_EQ(wire::findHeadEnd(buffer, before), buffer.size() - 4);
    // Line ends of a single LF count too: 15 bytes of request line, 5 of field and 1 for the blank
    // line give 21.
    EXPECT_EQ(wire::findHeadEnd("GET / HTTP/1.0\nA: b\n\nrest"), 21);
}

TEST(HttpWire, MalformedRequestHeadsAreRefused) {
    for (const char* text : {
             "GET / HTTP/2.0\r\n\r\n",   // not HTTP/1.x
             "GET /\r\n\r\n",            // no version
             "GET  / HTTP/1.1\r\n\r\n",  // empty target
             "G(T / HTTP/1.1\r\n\r\n",   // method not a token
             "GET / HTTP/1.1\r\nNo colon\r\n\r\n",
             "GET / HTTP/1.1\r\nName : v\r\n\r\n",  // space before the colon
             "GET / HTTP/1.1\r\n folded\r\n\r\n",   // continuation of nothing
             "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n",   // bare CR in a value
             "\x01\x02\x03\r\n\r\n",
         }) {
        EXPECT_FALSE(wire::parseRequestHead(text)) << text;
    }
}

TEST(HttpWire, StatusLines) {
    // The reason is everything after the space that follows the code, inner spaces included.
    const auto ok = wire::parseResponseHead("HTTP/1.1 404 Not Found Here\r\nA: 1\r\n\r\n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 404);
    EXPECT_EQ(ok->reason, "Not Found Here");
    // Neither a reason nor the space before it is required.
    const auto bare = wire::parseResponseHead("HTTP/1.0 200\r\n\r\n");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 200);
    EXPECT_EQ(bare->minorVersion, 0);
    // The code must be exactly three digits, and the protocol name must be HTTP.
    for (const char* text : {"HTTP/1.1 20 OK\r\n\r\n", "HTTP/1.1 2000 OK\r\n\r\n",
                             "ICY 200 OK\r\n\r\n", "HTTP/1.1 abc OK\r\n\r\n"}) {
        EXPECT_FALSE(wire::parseResponseHead(text)) << text;
    }
}

// One row of the response framing table. The head flag means that the response answers a HEAD
// request, and an empty expected value means that the framing must be refused.
struct FramingCase {
    const char* name;
    HttpHeaders headers;
    int status;
    bool head;
    std::optional<BodyFraming> expected;
};

TEST(HttpWire, ResponseFramingTable) {
    using K = BodyFraming::Kind;
    // Repeated lengths are accepted only when they agree: "10, 10" reads as 10, while 10 and 11
    // leave the end of the body ambiguous. HEAD, 204 and 304 come before Content-Length, since no
    // body follows them even when a length is given.
    const std::vector<FramingCase> cases{
        {"length", {{"Content-Length", "10"}}, 200, false, BodyFraming{K::Length, 10}},
        {"same length twice",
         {{"Content-Length", "10, 10"}},
         200,
         false,
         BodyFraming{K::Length, 10}},
        {"conflicting lengths",
         {{"Content-Length", "10"}, {"Content-Length", "11"}},
         200,
         false,
         std::nullopt},
        {"length not a number", {{"Content-Length", "1e3"}}, 200, false, std::nullopt},
        {"chunked wins",
         {{"Transfer-Encoding", "gzip, chunked"}, {"Content-Length", "3"}},
         200,
         false,
         BodyFraming{K::Chunked}},
        {"other coding ends with close",
         {{"Transfer-Encoding", "gzip"}},
         200,
         false,
         BodyFraming{K::UntilClose}},
        {"nothing: until close", {}, 200, false, BodyFraming{K::UntilClose}},
        {"answer to HEAD", {{"Content-Length", "10"}}, 200, true, BodyFraming{K::None}},
        {"204", {{"Content-Length", "10"}}, 204, false, BodyFraming{K::None}},
        {"304", {{"Content-Length", "10"}}, 304, false, BodyFraming{K::None}},
    };
    for (const FramingCase& c : cases) {
        const auto got = wire::responseFraming(c.headers, c.status, c.head);
        // This has to be an ASSERT: it leaves the test on a mismatch, so c.expected surely holds a
        // value when it is dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->kind, c.expected->kind) << c.name;
            // Checked for every kind of framing. For an answer to HEAD with Content-Length 10, the
            // length must stay at the default of BodyFraming and not become 10.
            EXPECT_EQ(got->length, c.expected->length) << c.name;
        }
    }
    // With no framing fields a request has no body, whereas a response runs until the connection
    // closes. A client can't mark the end of its request by closing, as it still waits for the
    // answer.
    EXPECT_EQ(wire::requestFraming({})->kind, BodyFraming::Kind::None);
    EXPECT_FALSE(wire::requestFraming({{"Transfer-Encoding", "gzip"}}));  // cannot find its end
}

// Decodes `input` fed in pieces of `step` bytes.
std::pair<QByteArray, QByteArray> decodeInSteps(const QByteArray& input, qsizetype step,
                                                wire::ChunkedDecoder::Status& last) {
    wire::ChunkedDecoder decoder;
    // Bytes fed but not yet consumed. The decoder takes what it uses off the front, so whatever is
    // left after Done belongs to the next message.
    QByteArray pending;
    QByteArray body;
    qsizetype fed = 0;
    for (;;) {
        QByteArray out;
        // The limit of 3 forces chunks to come out in several pieces, so "pedia" needs at least
        // two calls.
        last = decoder.decode(pending, out, 3);
        if (last == wire::ChunkedDecoder::Status::Data) {
            EXPECT_LE(out.size(), 3);
            body += out;
        } else if (last == wire::ChunkedDecoder::Status::NeedMore && fed < input.size()) {
            pending += input.mid(fed, step);
            fed += step;
        } else {
            // Reached on Done, on Malformed, or when more is needed but the input has run out,
            // which keeps a truncated body from looping forever. The rest is the undecoded tail
            // plus what was never fed. With steps of 3, 66 bytes are fed and 64 used, so "NE" and
            // "XT" make up "NEXT". When fed has passed the end, mid() returns nothing.
            return {body, pending + input.mid(fed)};
        }
    }
}

TEST(HttpWire, ChunkedBodyDecodesAtEverySplit) {
    // The chunk of size E holds 14 bytes, among them two CRLF pairs that are data and not framing.
    // The chunk extension and the trailer field must leave no trace in the body.
    const QByteArray input =
        "4\r\nWiki\r\n5;name=\"v\"\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nTrailer: "
        "x\r\n\r\nNEXT";
    for (qsizetype step : {1, 2, 3, 7, 100}) {
        wire::ChunkedDecoder::Status last{};
        const auto [body, rest] = decodeInSteps(input, step, last);
        EXPECT_EQ(last, wire::ChunkedDecoder::Status::Done) << step;
        EXPECT_EQ(body, "Wikipedia in\r\n\r\nchunks.") << step;
        EXPECT_EQ(rest, "NEXT") << step;
    }
}

TEST(HttpWire, BrokenChunkedFramingIsMalformed) {
    // In order: a size that isn't hexadecimal, data not followed by CRLF, a size line that never
    // ends, a trailer that never ends, and 17 hex digits, which overflow 64 bits. The two endless
    // ones must give Malformed and not NeedMore, otherwise a peer could make the buffer grow
    // without limit.
    for (const QByteArray& input :
         {QByteArray("zz\r\n"), QByteArray("4\r\nWikiXX\r\n"), QByteArray(5000, '1'),
          QByteArray("0\r\n") + QByteArray(70 * 1024, 'a'), QByteArray("1234567890abcdef0\r\n")}) {
        wire::ChunkedDecoder::Status last{};
        decodeInSteps(input, input.size(), last);
        EXPECT_EQ(last, wire::ChunkedDecoder::Status::Malformed) << input.left(20).toStdString();
    }
}

TEST(HttpHeaders, RefuseControlCharactersAndNamesThatAreNotTokens) {
    HttpHeaders headers;
    EXPECT_THROW(headers.add("X-Evil", "a\r\nInjected: 1"), ProgramError);
    EXPECT_THROW(headers.add("X-Evil", "a\nb"), ProgramError);
    // The explicit length is needed because a plain literal would be cut at the NUL.
    EXPECT_THROW(headers.add("X-Evil", QByteArray("a\0b", 3)), ProgramError);
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\t') {
            const QByteArray value = "visitor" + QByteArray(1, char(c)) + "id";
            EXPECT_FALSE(isHttpFieldValue(value)) << c;
            EXPECT_THROW(headers.add("X-Visitor", value), ProgramError) << c;
            EXPECT_THROW(headers.set("X-Visitor", value), ProgramError) << c;
        }
    }
    // DEL lies outside the loop's range below 0x20, so it gets its own check.
    EXPECT_THROW(headers.add("X-Evil", "a\x7f"), ProgramError);
    EXPECT_THROW(headers.add("Bad Name", "v"), ProgramError);
    EXPECT_THROW(headers.add("Bad:Name", "v"), ProgramError);
    EXPECT_THROW(headers.add("Bad\r\nName", "v"), ProgramError);
    EXPECT_THROW(headers.set("", "v"), ProgramError);
    // Not one of the refused calls may leave a partial entry behind.
    EXPECT_TRUE(headers.isEmpty());

    // The message names the field and the character, never the value.
    try {
        // "secret" fills bytes 0 to 5, so the CR is reported at byte 6, counted from zero.
        headers.add("X-Visitor", "secret\r\nX: 1");
        ADD_FAILURE() << "a CR was taken";
    } catch (const ProgramError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The value of HTTP header \"X-Visitor\" contains "
                                              "the control character 0x0d at byte 6"));
    }
    try {
        headers.add("Bad\nName", "v");
        ADD_FAILURE() << "a LF in a name was taken";
    } catch (const ProgramError& e) {
        // The offending name is quoted with its LF escaped, which keeps the message on one line.
        EXPECT_EQ(e.message(), QStringLiteral("Invalid HTTP header name \"Bad\\x0aName\""));
    }

    // What may be sent: tabs, spaces, obs-text.
    EXPECT_TRUE(isHttpFieldValue("a\tb c \xe9"));
    headers.add("X-Fine", "a\tb c \xe9");
    EXPECT_EQ(headers.value("X-Fine"), "a\tb c \xe9");
}

// A request is held to what HttpHeaders would hold; an answer's odd field
// costs nothing of the rest of its head.
TEST(HttpWire, ReceivedControlCharactersRefuseARequestAndReadAsSpacesInAResponse) {
    for (const char control : {'\x01', '\x19', '\x1b', '\x7f'}) {
        const QByteArray value = QByteArray("x") + control + 'y';
        SCOPED_TRACE(int(control));
        EXPECT_FALSE(wire::parseRequestHead("GET / HTTP/1.1\r\nA: " + value + "\r\nB: 1\r\n\r\n"));
        // The same character on a continuation line must be caught as well, so the check has to
        // cover folded text.
        EXPECT_FALSE(wire::parseRequestHead("GET / HTTP/1.1\r\nA: x\r\n " + value + "\r\n\r\n"));
        EXPECT_THROW(HttpHeaders().add("A", value), ProgramError);
        const auto response =
            wire::parseResponseHead("HTTP/1.1 200 OK\r\nA: " + value + "\r\nB: 1\r\n\r\n");
        ASSERT_TRUE(response);
        EXPECT_EQ(response->headers.value("A"), "x y");
        EXPECT_EQ(response->headers.value("B"), "1");
    }
    const auto tab = wire::parseRequestHead("GET / HTTP/1.1\r\nA: x\ty \xe9\r\n\r\n");
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->headers.value("A"), "x\ty \xe9");
    const auto response = wire::parseResponseHead("HTTP/1.1 200 OK\r\nA: \x1b[0m\r\n\r\n");
    ASSERT_TRUE(response);
    // The escape character becomes a space first and is then trimmed away as leading white space,
    // so only "[0m" remains.
    EXPECT_EQ(response->headers.value("A"), "[0m");
    // NUL is the exception to the leniency for responses: it refuses the whole head.
    EXPECT_FALSE(
        wire::parseResponseHead(QByteArray("HTTP/1.1 200 OK\r\nA: x") + '\0' + "y\r\n\r\n"));
}

TEST(HttpHeaders, LookupIgnoresCaseAndRepeatedFieldsJoin) {
    HttpHeaders headers{{"Set-Cookie", "a=1; Path=/"}, {"Other", "x"}, {"set-cookie", "b=2"}};
    EXPECT_EQ(headers.value("SET-COOKIE"), "a=1; Path=/,b=2");
    // values() keeps the fields apart, which Set-Cookie needs because a cookie may itself contain
    // commas.
    EXPECT_EQ(headers.values("Set-Cookie"), (QList<QByteArray>{"a=1; Path=/", "b=2"}));
    // Null, and not merely empty, tells a missing field from one sent without a value.
    EXPECT_TRUE(headers.value("Missing").isNull());
    // set() puts the new entry, with its new spelling, in the place of the first match and removes
    // the later ones.
    headers.set("SET-cookie", "c=3");
    const std::vector<HttpHeaders::Entry> expected{{"SET-cookie", "c=3"}, {"Other", "x"}};
    EXPECT_EQ(headers.entries(), expected);
    EXPECT_TRUE(HttpHeaders({{"Connection", "keep-alive, Close"}}).hasToken("connection", "close"));
}

TEST(HttpMediaType, ParsesTypeSubtypeAndParameters) {
    // The semicolon inside the quotes must not split the parameter, and \" unescapes to a plain
    // quote. "broken" has no value and is dropped without stopping the parse, so level is still
    // found.
    const auto media =
        MediaType::parse(R"(Text/HTML ; Charset="utf-8" ; q="a\"b;c"; broken; level=1)");
    ASSERT_TRUE(media);
    EXPECT_EQ(media->essence(), "text/html");
    EXPECT_EQ(media->parameter(u"CHARSET"), QStringLiteral("utf-8"));
    EXPECT_EQ(media->parameter(u"q"), QStringLiteral("a\"b;c"));
    EXPECT_EQ(media->parameter(u"level"), QStringLiteral("1"));
    EXPECT_FALSE(media->parameter(u"broken"));
    EXPECT_TRUE(MediaType::parse("application/problem+json")->isJson());
    // The subtype has to be json itself or end in +json; starting with json isn't enough.
    EXPECT_FALSE(MediaType::parse("application/jsonp")->isJson());
    EXPECT_FALSE(MediaType::parse("text"));
    EXPECT_FALSE(MediaType::parse("/html"));
    EXPECT_FALSE(MediaType::parse("text/html junk"));
}

struct CharsetCase {
    const char* contentType;
    QByteArray body;
    QString expected;
};

TEST(HttpMediaType, BodyTextCharsetTable) {
    // This character is the single byte E9 in Latin-1 but C3 A9 in UTF-8, so each row shows which
    // decoder ran: UTF-8 bytes read as Latin-1 come out as two characters.
    const QString e = QStringLiteral("\u00e9");
    // The UTF-16 bodies contain a zero byte and so need explicit lengths. Byte 80 is the euro sign
    // in windows-1252 but a control character in Latin-1, which keeps the two from being confused.
    const std::vector<CharsetCase> cases{
        {"application/json", "\xc3\xa9", e},                        // JSON without charset: UTF-8
        {"application/vnd.api+json", "\xc3\xa9", e},                // +json too
        {"text/html", "\xc3\xa9", QStringLiteral("\u00c3\u00a9")},  // otherwise Latin-1
        {"", "\xe9", e},                                            // no Content-Type: Latin-1
        {"text/html; charset=utf-8", "\xc3\xa9", e},
        {"text/plain; charset=\"ISO-8859-1\"", "\xe9", e},
        {"application/json; charset=iso-8859-1", "\xe9", e},  // an explicit charset wins
        {"text/plain; charset=utf-16le", QByteArray("\xe9\x00", 2), e},
        {"text/plain; charset=utf-16", QByteArray("\xfe\xff\x00\xe9", 4),
         e},  // by its byte-order mark
        {"text/plain; charset=windows-1252", "\x80", QStringLiteral("\u20ac")},
        {"text/plain; charset=no-such-charset", "\xe9", e},  // unknown: Latin-1
    };
    for (const CharsetCase& c : cases) {
        EXPECT_EQ(decodeHttpText(c.body, c.contentType), c.expected) << c.contentType;
    }
}

}  // namespace
}  // namespace tunora
