// HttpServer: ranges, HEAD, keep-alive and pipelining on a raw socket,
// refusing garbage, failing handlers, and memory that stays bounded while a
// huge body streams.
#include "platform/http/http_server.h"
#include "platform/http/byte_range.h"
#include "platform/http/http_client.h"
#include "platform/http/http_wire.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <zlib.h>

namespace tunora {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;

// A client of our own on a raw socket, to see exactly what the server sends.
class RawClient {
  public:
    // Waits on the event loop until the connection stands or bytes have arrived. If neither
    // happens in time the test is marked failed, but the object is still built.
    explicit RawClient(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        // A server that answers at once and closes may be done before the
        // connected state is ever seen here.
        EXPECT_TRUE(test::runUntil([&] {
            return socket_.state() == QAbstractSocket::ConnectedState || !read().isEmpty();
        }));
    }

    // write() may leave bytes queued in the socket; they go out as the event loop turns, so a test
    // has to wait afterwards, for example through next() or waitClosed().
    void send(const QByteArray& bytes) { socket_.write(bytes); }
    // Sends what is written, then ends this side of the stream; reading goes on.
    void halfClose() {
        // The shutdown acts on the descriptor, beneath Qt's own buffer. Bytes still queued there
        // could not be sent afterwards, so they are flushed first.
        socket_.flush();
        ::shutdown(int(socket_.socketDescriptor()), SHUT_WR);
    }
    // Reads no further ahead than this, so the server meets back-pressure.
    void setReadBufferSize(qint64 bytes) { socket_.setReadBufferSize(bytes); }

    // The next response: its head, and a body framed by Content-Length
    // (`head` true: the answer to HEAD, no body).
    struct Response {
        wire::ResponseHead head;
        QByteArray body;
    };
    // Takes one response off the front of the buffer and leaves what follows, so pipelined answers
    // are read by calling it repeatedly.
    Response next(bool head = false) {
        qsizetype end = -1;
        // The condition reads before it asks whether the connection is closed, so a head sent just
        // before the close is still found. end stays negative until the head is complete.
        EXPECT_TRUE(
            test::runUntil([&] { return (end = wire::findHeadEnd(read())) >= 0 || closed(); }));
        if (end < 0) {
            ADD_FAILURE() << "no response head; got: " << buffer_.toStdString();
            return {};
        }
        Response response{*wire::parseResponseHead(buffer_.first(end)), {}};
        buffer_.remove(0, end);
        // A response without Content-Length gives 0 here: its body is empty and any bytes after
        // the head stay in the buffer. Chunked bodies are not decoded.
        const qsizetype length =
            head ? 0 : response.head.headers.value("Content-Length").toLongLong();
        EXPECT_TRUE(test::runUntil([&] { return read().size() >= length || closed(); }));
        // After an early close fewer bytes than announced may be there. Those are returned, and
        // the test's comparison shows the loss.
        response.body = buffer_.first(qMin(length, buffer_.size()));
        buffer_.remove(0, response.body.size());
        return response;
    }

    bool closed() const { return socket_.state() == QAbstractSocket::UnconnectedState; }
    bool waitClosed() {
        // The comma reads at each poll before looking at the state. This keeps emptying the
        // socket, so a bounded read buffer cannot hold up the data that comes before the close.
        return test::runUntil([&] { return read(), closed(); });
    }
    const QByteArray& pending() { return read(); }

  private:
    // Moves what has arrived from the socket into buffer_. The waits go through here, since bytes
    // left in the socket would not be seen by the search for a head.
    const QByteArray& read() {
        buffer_ += socket_.readAll();
        return buffer_;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
};

// One row of the table. start and length pick the slice of the pattern expected as the body, and
// length is also the Content-Length expected.
struct RangeCase {
    const char* name;
    QByteArray range;  // the Range field sent; empty: none
    int status;
    QByteArray contentRange;  // expected; empty: none
    qint64 start;             // of the body expected
    qint64 length;
};

TEST(HttpServer, RangeTable) {
    FakeHttpServer server;
    server.serveGenerated(QStringLiteral("/media"), 1000, "audio/webm");
    HttpClient client;
    // Both ends of a range count: 100-199 is 100 bytes. A suffix of 100 starts at 1000 - 100 =
    // 900, and a last byte past the end is cut to 999. A range that starts at 1000 or later, or a
    // suffix of zero, holds no byte and gives 416. A field that is malformed, reversed, in another
    // unit or has several ranges is ignored, and the whole body comes with 200.
    const std::vector<RangeCase> cases{
        {"no range", "", 200, "", 0, 1000},
        {"from zero", "bytes=0-", 206, "bytes 0-999/1000", 0, 1000},
        {"first-last", "bytes=100-199", 206, "bytes 100-199/1000", 100, 100},
        {"one byte", "bytes=999-999", 206, "bytes 999-999/1000", 999, 1},
        {"last past the end", "bytes=900-5000", 206, "bytes 900-999/1000", 900, 100},
        {"open-ended", "bytes=250-", 206, "bytes 250-999/1000", 250, 750},
        {"suffix", "bytes=-100", 206, "bytes 900-999/1000", 900, 100},
        {"suffix longer than the body", "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        {"white space and case", "Bytes = 10-19", 206, "bytes 10-19/1000", 10, 10},
        {"start at the end", "bytes=1000-", 416, "bytes */1000", 0, 0},
        {"start past the end", "bytes=4000-5000", 416, "bytes */1000", 0, 0},
        {"zero suffix", "bytes=-0", 416, "bytes */1000", 0, 0},
        {"malformed", "bytes=abc", 200, "", 0, 1000},
        {"last before first", "bytes=20-10", 200, "", 0, 1000},
        {"other unit", "items=0-10", 200, "", 0, 1000},
        {"several ranges", "bytes=0-1,5-6", 200, "", 0, 1000},
    };
    for (const RangeCase& c : cases) {
        HttpHeaders headers;
        if (!c.range.isEmpty()) {
            headers.add("Range", c.range);
        }
        const HttpResponse response =
            test::run(client.send(HttpRequest::get(server.url("/media"), headers)));
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.headers.value("Content-Range"), c.contentRange) << c.name;
        EXPECT_EQ(response.headers.value("Accept-Ranges"), "bytes") << c.name;
        EXPECT_EQ(response.headers.value("Content-Length"), QByteArray::number(c.length)) << c.name;
        EXPECT_EQ(response.body, FakeHttpServer::pattern(c.start, c.length)) << c.name;
    }
}

TEST(HttpServer, RangeIgnoredWhenTheRouteSaysSo) {
    FakeHttpServer server;
    // serveGenerated() returns the route, which can still be changed after it is registered. With
    // honourRange off the client must accept the whole body and status 200 in answer to its range.
    server.serveGenerated(QStringLiteral("/media"), 1000).honourRange = false;
    HttpClient client;
    const HttpResponse response =
        test::run(client.send(HttpRequest::get(server.url("/media"), {{"Range", "bytes=0-9"}})));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body.size(), 1000);
    EXPECT_FALSE(response.headers.contains("Content-Range"));
}

TEST(HttpServer, AFileIsServedByRanges) {
    test::TempDir dir;
    const QByteArray content = FakeHttpServer::pattern(7, 200 * 1024);
    test::writeFile(dir.file(QStringLiteral("a.webm")), content);
    FakeHttpServer server;
    server.serveFile(QStringLiteral("/a.webm"), dir.file(QStringLiteral("a.webm")), "audio/webm");
    HttpClient client;
    // The file has 200 * 1024 = 204800 bytes, so the open range from 70000 takes the last 134800
    // of them.
    const HttpResponse response = test::run(
        client.send(HttpRequest::get(server.url("/a.webm"), {{"Range", "bytes=70000-"}})));
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.headers.value("Content-Type"), "audio/webm");
    EXPECT_EQ(response.body, content.mid(70000));
}

TEST(HttpServer, ServeByteRangesOpensTheSourceForTheRangeOnly) {
    HttpServer server;
    server.listen();
    // Notes the bounds of each opening. The end is exclusive, unlike in the Range field:
    // bytes=1234- of 5000 opens {1234, 5000}, which is 3766 bytes.
    std::vector<std::pair<qint64, qint64>> opened;
    const QByteArray body = FakeHttpServer::pattern(0, 5000);
    server.route(
        "GET", QStringLiteral("/src"), [&](const HttpServerRequest&, HttpResponder& responder) {
            return serveByteRanges(responder, body.size(), {{"Content-Type", "audio/mp4"}},
                                   [&](qint64 start, qint64 end) -> Task<ByteSource> {
                                       opened.emplace_back(start, end);
                                       co_return bytesSource(body.mid(start, end - start), 700);
                                   });
        });
    HttpClient client;
    const HttpResponse ranged = test::run(client.send(
        HttpRequest::get(server.url(QStringLiteral("/src")), {{"Range", "bytes=1234-"}})));
    EXPECT_EQ(ranged.status, 206);
    EXPECT_EQ(ranged.body, body.mid(1234));
    EXPECT_EQ(ranged.headers.value("Content-Type"), "audio/mp4");
    const HttpResponse head =
        test::run(client.send(HttpRequest::head(server.url(QStringLiteral("/src")))));
    EXPECT_EQ(head.headers.value("Content-Length"), "5000");
    EXPECT_EQ(opened, (std::vector<std::pair<qint64, qint64>>{{1234, 5000}}));  // not for HEAD
}

TEST(HttpServer, KeepAliveAnswersPipelinedRequestsInOrderThenHonoursClose) {
    FakeHttpServer server;
    server.on("GET", "/one", {.body = "first"});
    server.on("GET", "/two", {.body = "second!"});
    RawClient raw(server.server().port());
    // Both requests are sent before any answer is read, so the server has to keep the second until
    // the first is done and must not mix their answers.
    raw.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\nGET /two HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(raw.next().body, "first");
    EXPECT_EQ(raw.next().body, "second!");
    EXPECT_FALSE(raw.closed());
    EXPECT_EQ(server.server().connectionCount(), 1);

    // HTTP/1.1 connections stay open unless told otherwise. This request asks for the close, and
    // the answer must announce it before the server carries it out.
    raw.send("GET /one HTTP/1.1\r\nConnection: close\r\n\r\n");
    const RawClient::Response last = raw.next();
    EXPECT_EQ(last.body, "first");
    EXPECT_TRUE(last.head.headers.hasToken("Connection", "close"));
    EXPECT_TRUE(raw.waitClosed());
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(HttpServer, HeadGetsTheHeadersOfGetAndNoBody) {
    FakeHttpServer server;
    server.on("GET", "/file", {.headers = {{"Content-Type", "text/plain"}}, .body = "hello"});
    RawClient raw(server.server().port());
    raw.send("HEAD /file HTTP/1.1\r\n\r\nGET /file HTTP/1.1\r\n\r\n");
    // The answer to HEAD announces 5 bytes that never come. Passing true keeps next() from taking
    // them out of the GET answer behind it.
    const RawClient::Response head = raw.next(true);
    EXPECT_EQ(head.head.status, 200);
    EXPECT_EQ(head.head.headers.value("Content-Length"), "5");
    EXPECT_EQ(head.head.headers.value("Content-Type"), "text/plain");
    // The GET answer's head follows at once: no body bytes came after HEAD's.
    EXPECT_EQ(raw.next().body, "hello");
}

TEST(HttpServer, AnHttp10ClientGetsItsBodyUntilClose) {
    HttpServer server;
    server.listen();
    server.route("GET", QStringLiteral("/s"),
                 [](const HttpServerRequest&, HttpResponder& r) -> Task<> {
                     // No length is given, so the body needs some other framing. HTTP/1.0 has no
                     // chunks, which leaves the end of the connection to mark the end of the body.
                     co_await r.start(200);
                     co_await r.write(QByteArrayLiteral("streamed"));
                     co_await r.finish();
                 });
    RawClient raw(server.port());
    raw.send("GET /s HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(raw.waitClosed());
    EXPECT_TRUE(raw.pending().endsWith("\r\n\r\nstreamed"));
    EXPECT_FALSE(raw.pending().contains("chunked"));
}

TEST(HttpServer, GarbageIsAnsweredWith400AndTheServerCarriesOn) {
    FakeHttpServer server;
    server.on("GET", "/ok", {.body = "fine"});
    // Each case gets a connection of its own, because the server has to close after the 400: past
    // bytes it cannot parse it does not know where the next request would begin. The TLS hello is
    // given its length, 11, since it contains a zero byte at which a C string would end.
    for (const QByteArray& garbage : {
             QByteArray("hello\r\n\r\n"),
             QByteArray("GET / HTTP/9.9\r\n\r\n"),
             QByteArray("GET /\r\n\r\n"),
             QByteArray("GET / HTTP/1.1\r\nBad Header\r\n\r\n"),
             QByteArray("GET / HTTP/1.1\r\nContent-Length: 12abc\r\n\r\n"),
             QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"),
             QByteArray("GET nopath HTTP/1.1\r\n\r\n"),
             QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03",
                        11),  // a TLS hello, no blank line
             QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nxyz\r\n"),
             QByteArray("GET /ok HTTP/1.1\r\nRange: bytes=0-\x19\r\n\r\n"),  // a control character
             QByteArray("GET /ok HTTP/1.1\r\nX-A: \x7f\r\n\r\n"),
         }) {
        RawClient raw(server.server().port());
        raw.send(garbage);
        EXPECT_EQ(raw.next().head.status, 400) << garbage.toStdString();
        EXPECT_TRUE(raw.waitClosed()) << garbage.toStdString();
    }
    HttpClient client;
    EXPECT_EQ(test::run(client.send(HttpRequest::get(server.url("/ok")))).body, "fine");
}

TEST(HttpServer, OversizedHeadsAndBodiesAreRefused) {
    FakeHttpServer server(HttpServer::Options{.maxBodyBytes = 1000});
    server.on("POST", "/upload", {.status = 204});
    {
        RawClient raw(server.server().port());
        // The head has no blank line, so it never completes. The server has to refuse it by its
        // size while it is still waiting for the end.
        raw.send("GET / HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a'));
        EXPECT_EQ(raw.next().head.status, 431);
    }
    {
        RawClient raw(server.server().port());
        // One byte over the limit, and refused on the announced length alone: no byte of the body
        // is sent.
        raw.send("POST /upload HTTP/1.1\r\nContent-Length: 1001\r\n\r\n");
        EXPECT_EQ(raw.next().head.status, 413);
    }
    {
        RawClient raw(server.server().port());
        // 3e8 is 1000 in hexadecimal, so the first chunk fills the limit exactly and the second,
        // of one byte, passes it. A chunked body has no total up front, so the server has to count
        // as it reads.
        raw.send("POST /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n" +
                 QByteArray(1000, 'b') + "\r\n1\r\nc\r\n0\r\n\r\n");
        EXPECT_EQ(raw.next().head.status, 413);
    }
    HttpClient client;
    // Exactly 1000 bytes still fit: the limit itself is allowed.
    const HttpResponse fits =
        test::run(client.send(HttpRequest::post(server.url("/upload"), QByteArray(1000, 'x'))));
    EXPECT_EQ(fits.status, 204);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/upload")).back().body.size(), 1000);
}

TEST(HttpServer, ChunkedRequestBodiesAndExpectContinueAreRead) {
    FakeHttpServer server;
    server.on("POST", "/in", {.body = "got it"});
    RawClient raw(server.server().port());
    raw.send("POST /in HTTP/1.1\r\nExpect: 100-continue\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The client holds its body back until the interim 100 arrives. That answer has no body, hence
    // the true.
    EXPECT_EQ(raw.next(true).head.status, 100);
    // Chunks of 5 and 6 bytes and the empty chunk that ends the body. The route must see the 11
    // bytes joined, without the framing.
    raw.send("5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    EXPECT_EQ(raw.next().body, "got it");
    EXPECT_EQ(server.requests().at(0).body, "hello world");
}

TEST(HttpServer, AFailingHandlerGives500) {
    HttpServer server;
    server.listen();
    server.route("GET", QStringLiteral("/throws"),
                 [](const HttpServerRequest&, HttpResponder&) -> Task<> {
                     throw std::runtime_error("handler bug");
                     // Never reached, but it makes the lambda a coroutine. Without it the
                     // exception would leave an ordinary function call before any task existed.
                     co_return;
                 });
    // This handler ends without having answered. The server has to do so in its place, or the
    // client would wait until its time-out.
    server.route("GET", QStringLiteral("/silent"),
                 [](const HttpServerRequest&, HttpResponder&) -> Task<> { co_return; });
    HttpClient client;
    EXPECT_EQ(
        test::run(client.send(HttpRequest::get(server.url(QStringLiteral("/throws"))))).status,
        500);
    EXPECT_EQ(
        test::run(client.send(HttpRequest::get(server.url(QStringLiteral("/silent"))))).status,
        500);
}

TEST(HttpServer, AHeadThatTricklesInIsCutOffByItsDeadline) {
    using namespace std::chrono;
    // A byte at a time, fast enough never to go idle, slow enough never to end.
    FakeHttpServer server(
        HttpServer::Options{.idleTimeout = 60s, .headTimeout = 300ms, .maxConnections = 2});
    server.on("GET", "/ok", {.body = "fine"});
    RawClient fields(server.server().port());
    // One client is stuck inside a header field, the other sends nothing but blank lines ahead of
    // a request line. The deadline for the head has to catch both.
    RawClient blankLines(server.server().port());
    fields.send("GET /ok HTTP/1.1\r\nX-Slow: ");
    ASSERT_TRUE(test::runUntil([&] { return server.server().connectionCount() == 2; }));
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        fields.send("a");
        blankLines.send("\r\n");
    });
    trickle.start(20ms);
    const auto started = steady_clock::now();

    EXPECT_EQ(fields.next().head.status, 408);
    EXPECT_EQ(blankLines.next().head.status, 408);
    EXPECT_TRUE(fields.waitClosed());
    EXPECT_TRUE(blankLines.waitClosed());
    // Well before the idle time-out, which the trickle never lets pass.
    EXPECT_LT(steady_clock::now() - started, 30s);
    trickle.stop();
    // The cap is two connections, so both must be gone before the next client can count on being
    // let in.
    EXPECT_TRUE(test::runUntil([&] { return server.server().connectionCount() == 0; }));

    HttpClient client;
    EXPECT_EQ(test::run(client.send(HttpRequest::get(server.url("/ok")))).body, "fine");
    // Neither of the heads that were cut off was recorded as a request.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Bodies that trickle in fill every connection the server allows: a client
// past the cap is answered, and the bodies' deadline frees the connections.
TEST(HttpServer, ABodyThatTricklesInIsCutOffAndAConnectionPastTheCapIsAnswered) {
    using namespace std::chrono;
    FakeHttpServer server(HttpServer::Options{
        .idleTimeout = 60s, .headTimeout = 60s, .bodyTimeout = 300ms, .maxConnections = 2});
    server.on("POST", "/upload", {.status = 204});
    server.on("GET", "/ok", {.body = "fine"});
    const QByteArray head = "POST /upload HTTP/1.1\r\nContent-Length: 1000\r\n\r\n";
    RawClient lengthBody(server.server().port());
    RawClient chunkedBody(server.server().port());
    lengthBody.send(head);
    // Announces a chunk of 1000 bytes. At one byte every 20 ms it would take 20 seconds, as would
    // the other client's body, far beyond the 300 ms deadline.
    chunkedBody.send("POST /upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n");
    ASSERT_TRUE(test::runUntil([&] { return server.server().connectionCount() == 2; }));
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        lengthBody.send("a");
        chunkedBody.send("b");
    });
    trickle.start(20ms);

    // A complete request, silence and a body just begun. The silent client is answered too, so the
    // refusal cannot depend on a request having been read.
    for (const QByteArray& request :
         {QByteArray("GET /ok HTTP/1.1\r\n\r\n"), QByteArray(), head + "abc"}) {
        SCOPED_TRACE(request.toStdString());
        RawClient late(server.server().port());
        late.send(request);
        EXPECT_EQ(late.next().head.status, 503);
        EXPECT_TRUE(late.waitClosed());
    }
    // Both places are still held, so the refusals above came from the cap and not from a deadline
    // that had already passed.
    EXPECT_EQ(server.server().connectionCount(), 2);

    const auto started = steady_clock::now();
    EXPECT_EQ(lengthBody.next().head.status, 408);
    EXPECT_EQ(chunkedBody.next().head.status, 408);
    EXPECT_TRUE(lengthBody.waitClosed());
    EXPECT_TRUE(chunkedBody.waitClosed());
    EXPECT_LT(steady_clock::now() - started, 30s);  // the trickle never lets the idle time pass
    trickle.stop();
    EXPECT_TRUE(test::runUntil([&] { return server.server().connectionCount() == 0; }));
    // The bodies that were cut off did not reach the route as requests.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/upload")).empty());

    HttpClient client;
    EXPECT_EQ(test::run(client.send(HttpRequest::get(server.url("/ok")))).body, "fine");
    EXPECT_EQ(
        test::run(client.send(HttpRequest::post(server.url("/upload"), QByteArray(1000, 'x'))))
            .status,
        204);
}

TEST(HttpServer, RequestBodiesOfAllConnectionsTogetherAreBounded) {
    // A single body may have 800 bytes, but all bodies being received may hold no more than 1000
    // together.
    FakeHttpServer server(HttpServer::Options{.maxBodyBytes = 800, .maxBufferedBodyBytes = 1000});
    server.on("POST", "/upload", {.status = 204});
    const QByteArray head = "POST /upload HTTP/1.1\r\nContent-Length: 800\r\n\r\n";
    RawClient first(server.server().port());
    first.send(head + QByteArray(600, 'a'));
    // The count is 600, the bytes received, although the head announces 800.
    ASSERT_TRUE(test::runUntil([&] { return server.server().bufferedBodyBytes() == 600; }));

    // Each fits on its own; together they would pass the bound.
    RawClient second(server.server().port());
    second.send(head + QByteArray(600, 'b'));
    // 600 + 600 = 1200 would pass the bound of 1000. The answer is 503 and not 413, because the
    // body is within its own limit and there is just no room for it now.
    EXPECT_EQ(second.next().head.status, 503);
    EXPECT_TRUE(second.waitClosed());
    // The refused body has left nothing in the count.
    EXPECT_EQ(server.server().bufferedBodyBytes(), 600);

    first.send(QByteArray(200, 'a'));
    EXPECT_EQ(first.next().head.status, 204);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/upload")).at(0).body, QByteArray(800, 'a'));
    // Answered, the body gives its share back.
    EXPECT_TRUE(test::runUntil([&] { return server.server().bufferedBodyBytes() == 0; }));
    HttpClient client;
    // 800 more bytes fit only if the first body's 800 have been given back.
    EXPECT_EQ(test::run(client.send(HttpRequest::post(server.url("/upload"), QByteArray(800, 'c'))))
                  .status,
              204);
}

// A client that takes a connection and never finishes its request: a body
// that trickles in, one byte per tick. Whenever the server answers or
// closes, it comes back at once with a new connection, up to `rounds` times;
// refused (503), it tries again at once, up to `refusals` times.
class Hog {
  public:
    Hog(quint16 port, int rounds, int refusals)
        : port_(port), roundsLeft_(rounds), refusalsLeft_(refusals) {
        connect();
    }
    // Destroying an open socket can emit disconnected, which would call comeBack() on an object
    // already being torn down. The signals are cut first. Sockets in retired_ were cut off when
    // they were retired.
    ~Hog() {
        if (socket_) {
            socket_->disconnect();
        }
    }
    // The signal handlers hold this, so a copy would leave them pointing at the wrong object.
    Hog(const Hog&) = delete;
    Hog& operator=(const Hog&) = delete;

    // Does nothing while a connection is still being made, so the first bytes on the wire are the
    // request head sent on connecting.
    void tick() {
        if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
            socket_->write("a");
        }
    }
    // The statuses of the answers it was given.
    const std::vector<int>& answers() const { return answers_; }

  private:
    void connect() {
        socket_ = std::make_unique<QTcpSocket>();
        QTcpSocket* socket = socket_.get();
        QObject::connect(socket, &QAbstractSocket::connected, socket, [socket] {
            socket->write("POST /upload HTTP/1.1\r\nContent-Length: 100000\r\n\r\na");
        });
        QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
            received_ += socket->readAll();
            if (const qsizetype end = wire::findHeadEnd(received_); end >= 0) {
                const int status = wire::parseResponseHead(received_.first(end))->status;
                answers_.push_back(status);
                // The budget goes by reference, and comeBack() counts it down: a refusal uses up
                // refusalsLeft_, any other answer roundsLeft_.
                comeBack(status == 503 ? refusalsLeft_ : roundsLeft_);
            }
        });
        // A close without an answer costs a round. After an answer this does not fire as well,
        // because comeBack() has already cut the socket's signals.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket,
                         [this] { comeBack(roundsLeft_); });
        socket->connectToHost(QHostAddress::LocalHost, port_);
    }

    // The signals are cut before abort(), which would otherwise report the disconnect and enter
    // this function again. received_ is emptied so that the next answer is parsed from its own
    // start. Once the budget is used up socket_ stays null, which tick() and the destructor check
    // for.
    void comeBack(int& budget) {
        received_.clear();
        socket_->disconnect();
        socket_->abort();
        retired_.push_back(std::move(socket_));  // this may run inside its signal
        if (budget-- > 0) {
            connect();
        }
    }

    quint16 port_;
    int roundsLeft_;
    int refusalsLeft_;
    std::unique_ptr<QTcpSocket> socket_;
    std::vector<std::unique_ptr<QTcpSocket>> retired_;
    QByteArray received_;
    std::vector<int> answers_;
};

// Every connection the server allows is held by clients that never finish a
// request and come back as soon as they are answered: a newcomer still gets
// in, in place of the one that has sent least for longest.
TEST(HttpServer, ClientsThatComeBackAtTheCapCannotKeepANewcomerOut) {
    using namespace std::chrono;
    constexpr int kHogs = 256;
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // Both ends of each connection live in this process, so 256 clients need 512 descriptors and
    // more for the sockets that come and go. The soft limit is raised to 4096, or to the hard
    // limit if that is lower, and is not reduced if it is already higher.
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);

    // The cap equals the number of hogs, so they fill the server by themselves. The idle and head
    // time-outs are long, which leaves the body deadline and eviction to free places.
    const HttpServer::Options options{.idleTimeout = 60s,
                                      .headTimeout = 60s,
                                      .bodyTimeout = 5s,
                                      .maxConnections = kHogs,
                                      .evictionAge = 200ms};
    FakeHttpServer server(options);
    server.on("POST", "/upload", {.status = 204});
    server.on("GET", "/ok", {.body = "fine"});
    std::vector<std::unique_ptr<Hog>> hogs;
    for (int i = 0; i < kHogs; ++i) {
        // Five rounds and 1000 refusals each, so the hogs still press for places when the newcomer
        // arrives.
        hogs.push_back(std::make_unique<Hog>(server.server().port(), 5, 1000));
    }
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (const auto& hog : hogs) {
            hog->tick();
        }
    });
    trickle.start(50ms);
    // Held, cut off by the body's deadline, and held again, every one of them.
    const auto cutOffOnce = [&] {
        return std::all_of(hogs.begin(), hogs.end(), [](const auto& hog) {
            return std::count(hog->answers().begin(), hog->answers().end(), 408) > 0;
        });
    };
    // Both conditions together mean that each hog has been cut off with 408 at least once and that
    // all the places are taken again. The newcomer meets clients that do come back, not just the
    // first wave.
    ASSERT_TRUE(test::runUntil(
        [&] { return cutOffOnce() && server.server().connectionCount() == kHogs; }, 60s));

    int status = 0;
    QByteArray body;
    for (int attempt = 0; attempt < 5 && status != 200; ++attempt) {
        // A condition that is never true turns runUntil() into a plain wait with the event loop
        // running. 200 + 100 = 300 ms lets the connections held now pass the eviction age before
        // the newcomer connects; it may take several attempts, as the hogs compete for the same
        // places.
        test::runUntil([] { return false; }, options.evictionAge + 100ms);
        RawClient newcomer(server.server().port());
        newcomer.send("GET /ok HTTP/1.1\r\nConnection: close\r\n\r\n");
        const RawClient::Response response = newcomer.next();
        status = response.head.status;
        body = response.body;
    }
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "fine");
    trickle.stop();

    // No body cut off was taken for a request.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/upload")).empty());
}

constexpr qint64 kBig = 16 * 1024 * 1024;  // more than loopback's buffers hold

TEST(HttpServer, AClientThatEndsItsSideAfterItsRequestsIsAnsweredThenClosed) {
    FakeHttpServer server;
    server.on("GET", "/one", {.body = "first"});
    server.on("GET", "/late", {.body = "after a while", .delay = 100ms});
    server.serveGenerated(QStringLiteral("/big"), 3 * 1024 * 1024);
    struct Case {
        const char* name;
        QByteArray requests;
        std::vector<QByteArray> bodies;
    };
    const std::vector<Case> cases{
        {"one request", "GET /one HTTP/1.1\r\nHost: x\r\n\r\n", {"first"}},
        {"an answer that takes its time", "GET /late HTTP/1.1\r\n\r\n", {"after a while"}},
        {"pipelined requests",
         "GET /late HTTP/1.1\r\n\r\nGET /one HTTP/1.1\r\n\r\n",
         {"after a while", "first"}},
        {"a body larger than a write",
         "GET /big HTTP/1.1\r\n\r\n",
         {FakeHttpServer::pattern(0, 3 * 1024 * 1024)}},
        {"HTTP/1.0", "GET /one HTTP/1.0\r\n\r\n", {"first"}},
    };
    for (const Case& c : cases) {
        RawClient raw(server.server().port());
        raw.send(c.requests);
        // The end of the client's stream reaches the server while answers are still due. It means
        // that no more requests will come, not that the client has gone, so the answers must still
        // be sent.
        raw.halfClose();
        for (const QByteArray& body : c.bodies) {
            const RawClient::Response response = raw.next();
            EXPECT_EQ(response.head.status, 200) << c.name;
            EXPECT_EQ(response.body, body) << c.name;
        }
        EXPECT_TRUE(raw.waitClosed()) << c.name;
        // Nothing may follow the last answer, such as an error for a request that never began.
        EXPECT_TRUE(raw.pending().isEmpty()) << c.name;
    }

    // The client ends its side while the server still holds bytes it has not
    // sent: those go out as well.
    // The pattern repeats every 251 bytes, so whole periods can be copied.
    const qint64 period = 251 * 4096;
    // One period is 251 * 4096 = 1028096 bytes. 16 MiB divided by that gives 16, and the extra
    // copy makes 17 periods, 17477632 bytes, of which the first 16777216 are kept.
    const QByteArray big =
        FakeHttpServer::pattern(0, period).repeated(int(kBig / period + 1)).first(kBig);
    bool written = false;
    server.server().route("GET", QStringLiteral("/held"),
                          [&](const HttpServerRequest&, HttpResponder& r) -> Task<> {
                              co_await r.start(200, {}, kBig);
                              written = true;  // the write below queues all at once
                              co_await r.write(big);
                              co_await r.finish();
                          });
    RawClient raw(server.server().port());
    // The client takes in 64 KiB and then stops reading, so a large part of the 16 MiB has to stay
    // in the server when the client ends its side.
    raw.setReadBufferSize(64 * 1024);
    raw.send("GET /held HTTP/1.1\r\n\r\n");
    // written is set just before the write, so the events are drained afterwards to let the write
    // run and fill the buffers on the way.
    ASSERT_TRUE(test::runUntil([&] { return written; }));
    test::drainEvents();
    raw.halfClose();
    raw.setReadBufferSize(0);  // no bound: read the rest at once
    const RawClient::Response held = raw.next();
    EXPECT_EQ(held.body.size(), kBig);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both 16 MiB bodies when they
    // differ.
    EXPECT_TRUE(held.body == big);
    EXPECT_TRUE(raw.waitClosed());
}

// A 300 MiB body, produced as fast as the socket takes it: what either side
// holds must stay near its bounds, far below the size of the body.
constexpr qint64 kHugeBody = 300LL * 1024 * 1024;

TEST(HttpServer, AHugeStreamedBodyPassesInBoundedMemory) {
    const QByteArray block = FakeHttpServer::pattern(0, 256 * 1024);
    HttpServer server;
    server.listen();
    server.route("GET", QStringLiteral("/huge"),
                 [&block](const HttpServerRequest&, HttpResponder& responder) {
                     // The handler returns the stream's task, and its locals are gone by the time
                     // pieces are asked for. The count is therefore shared with the function that
                     // produces them.
                     auto sent = std::make_shared<qint64>(0);
                     return responder.stream(
                         200, {}, kHugeBody, [&block, sent]() -> Task<std::optional<QByteArray>> {
                             // 300 MiB is exactly 1200 blocks of 256 KiB, so the total lands on
                             // the size. A block size that does not divide it would step past this
                             // test and never end the body.
                             if (*sent == kHugeBody) {
                                 co_return std::nullopt;
                             }
                             *sent += block.size();
                             co_return block;  // shared: the server copies nothing
                         });
                 });
    HttpClient client;
    struct Result {
        qint64 bytes = 0;
        uLong crc = 0;
        qint64 peakBuffered = 0;
    };
    const Result result = test::run(
        [](HttpClient& c, QUrl url) -> Task<Result> {
            HttpStream stream = co_await c.open(HttpRequest::get(url));
            Result r;
            // The body is folded into a checksum piece by piece, because keeping it for a
            // comparison would take the very memory this test is about. zlib gives the starting
            // value for a null buffer.
            r.crc = crc32(0, nullptr, 0);
            while (auto piece = co_await stream.next()) {
                r.bytes += piece->size();
                r.crc = crc32(r.crc, reinterpret_cast<const Bytef*>(piece->constData()),
                              uInt(piece->size()));
            }
            r.peakBuffered = stream.peakBufferedBytes();
            co_return r;
        }(client, server.url(QStringLiteral("/huge"))),
        120s);
    uLong expected = crc32(0, nullptr, 0);
    for (qint64 i = 0; i < kHugeBody / block.size(); ++i) {
        expected =
            crc32(expected, reinterpret_cast<const Bytef*>(block.constData()), uInt(block.size()));
    }
    EXPECT_EQ(result.bytes, kHugeBody);
    EXPECT_EQ(result.crc, expected);
    constexpr qint64 MiB = 1024 * 1024;
    EXPECT_GT(result.peakBuffered, 0);
    EXPECT_LT(result.peakBuffered, 2 * MiB);           // socket buffer (256 KiB) and one piece
    EXPECT_LT(server.peakQueuedBytes(), 2 * MiB + 1);  // maxQueuedBytes (1 MiB) and one piece
}

TEST(HttpServer, AClientThatDoesNotReadHoldsTheHandlerBack) {
    HttpServer server;
    server.listen();
    auto written = std::make_shared<qint64>(0);
    server.route("GET", QStringLiteral("/huge"),
                 [written](const HttpServerRequest&, HttpResponder& responder) {
                     // The route's lambda is an ordinary function that starts this inner
                     // coroutine. The count is passed as a parameter, so the coroutine's frame
                     // holds its own share of it, independent of the closure.
                     return [](HttpResponder& r, std::shared_ptr<qint64> count) -> Task<> {
                         const QByteArray block(256 * 1024, 'x');
                         co_await r.start(200, {}, 300LL * 1024 * 1024);
                         for (;;) {
                             // The count grows only once write() has resumed, so it stands still
                             // while the server holds the handler back. The loop has no end of its
                             // own.
                             co_await r.write(block);
                             *count += block.size();
                         }
                     }(responder, written);
                 });
    HttpClient client;
    HttpStream stream =
        test::run(client.open(HttpRequest::get(server.url(QStringLiteral("/huge")))));
    // Give the handler every chance to run ahead; nothing is pulled meanwhile.
    test::runUntil([] { return false; }, 500ms);
    // Shows that the handler ran at all; otherwise the upper bounds below would hold without
    // proving anything.
    EXPECT_GT(*written, 0);
    // Kernel socket buffers on loopback hold a few MiB; the rest is bounded by us.
    EXPECT_LT(*written, 32LL * 1024 * 1024);
    // The queue's bound of 1 MiB plus one block of 256 KiB, since a write that starts below the
    // bound may carry the queue past it by its own size.
    EXPECT_LE(server.peakQueuedBytes(), 1024 * 1024 + 256 * 1024);
}

}  // namespace
}  // namespace tunora
