// HttpClient against the fake server: what goes on the wire, bodies and their
// framings and codings, redirects, and each way a transfer can fail.
#include "platform/http/http_client.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <zlib.h>

namespace tunora {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeRoute;

// Each test gets its own fake server on loopback and its own client. A test registers routes,
// calls send(), which runs the client's coroutine on the event loop until it ends, and then checks
// both the response and what the server recorded. failure() is the counterpart for requests meant
// to fail: it hands back the caught error so that its kind and message can be checked. The server
// is declared before the client, so the client is destroyed first, while the server still exists.
class HttpClientTest : public ::testing::Test {
  protected:
    HttpResponse send(HttpRequest request) { return test::run(client.send(std::move(request))); }

    // The HttpError a request ends in.
    HttpError failure(HttpRequest request) {
        try {
            send(std::move(request));
        } catch (const HttpError& e) {
            return e;
        }
        // Reached when send() returned normally. ADD_FAILURE marks the test failed without leaving
        // the function, so a placeholder error is still needed for the caller. An exception of
        // another type is not caught here and passes on to the test.
        ADD_FAILURE() << "the request did not fail";
        return HttpError(HttpError::Kind::Network, {}, {});
    }

    QByteArray hostField() const {
        return "127.0.0.1:" + QByteArray::number(server.server().port());
    }

    FakeHttpServer server;
    HttpClient client;
};

// Reads a stream to its end or its failure; gives the bytes read and the failure.
struct Drained {
    QByteArray body;
    std::optional<HttpError> error;
};

// The stream is taken by value, so the coroutine owns it until it finishes. A failure is stored
// instead of rethrown, which keeps the bytes that came before it: a test can check how much
// arrived as well as why it stopped. An empty optional from next() is the regular end and leaves
// error unset.
Task<Drained> drain(HttpStream stream) {
    Drained out;
    try {
        while (auto piece = co_await stream.next()) {
            out.body += *piece;
        }
    } catch (const HttpError& e) {
        out.error = e;
    }
    co_return out;
}

// zlib reads the wrapper from windowBits: 15 writes a zlib header and trailer, -15 raw deflate
// with neither, and 16 + 15 = 31 a gzip member.
QByteArray compress(const QByteArray& data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper limit for the compressed size under the settings just made, so
    // it has to come after deflateInit2. That much room lets the single Z_FINISH call below
    // complete without a loop, and total_out then trims the buffer to what was written.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size())) + 32), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST_F(HttpClientTest, GetGivesStatusHeadersAndBody) {
    // The two cookie fields differ in the case of their names. Names are compared without case, so
    // value() joins both with a comma, while values() keeps them apart in the order they were
    // sent.
    server.on(
        "GET", "/hello",
        {.headers = {{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}},
         .body = "hi there"});
    const HttpResponse response = send(HttpRequest::get(server.url("/hello")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    EXPECT_EQ(response.body, "hi there");
    EXPECT_EQ(response.headers.value("content-type"), "text/plain");
    EXPECT_EQ(response.headers.value("SET-COOKIE"), "a=1,b=2");
    EXPECT_EQ(response.headers.values("Set-Cookie"), (QList<QByteArray>{"a=1", "b=2"}));
    EXPECT_EQ(response.url, server.url("/hello"));
}

TEST_F(HttpClientTest, PostSendsExactlyTheCallersFieldsInOrderAndTheBodyByteExact) {
    server.on("POST", "/submit", {.status = 201});
    // Each byte value from 0 to 255 once, NUL, CR and LF among them, so a body handled as a C
    // string or as text would arrive changed. The 256 bytes are also the Content-Length expected
    // below.
    QByteArray body;
    for (int i = 0; i < 256; ++i) {
        body += char(i);
    }
    const HttpHeaders given{{"User-Agent", "Tunora/1.0"},
                            {"accept-encoding", "gzip, deflate"},
                            {"cookie", "SID=secret; other=1"},
                            {"Content-Type", "application/octet-stream"},
                            {"x-zeta", "last"}};
    const HttpResponse response =
        send(HttpRequest::post(server.url("/submit?q=a%20b&r=%2B"), body, given));
    EXPECT_EQ(response.status, 201);

    ASSERT_EQ(server.requests().size(), 1u);
    const test::RecordedRequest& got = server.requests()[0];
    EXPECT_EQ(got.method, "POST");
    // The escapes must arrive as they were written. Were %2B decoded to a plus sign on the way, a
    // server that decodes forms would read it as a space.
    EXPECT_EQ(got.target, "/submit?q=a%20b&r=%2B");
    EXPECT_EQ(got.body, body);
    // Host first (the caller gave none), the caller's fields as given, Content-Length last.
    std::vector<HttpHeaders::Entry> expected{{"Host", hostField()}};
    expected.insert(expected.end(), given.begin(), given.end());
    expected.emplace_back("Content-Length", "256");
    EXPECT_EQ(got.headers.entries(), expected);
}

// A Host or Content-Length from the caller is recognised whatever its case and goes out in the
// caller's order and spelling, with nothing added beside it. A Content-Length that contradicts the
// body, 4 against the three bytes of "abc", ends in ProgramError.
TEST_F(HttpClientTest, ACallersHostAndContentLengthAreNotDuplicated) {
    server.on("POST", "/p");
    send(HttpRequest::post(server.url("/p"), "abc",
                           {{"content-length", "3"}, {"HOST", "example.test"}}));
    const std::vector<HttpHeaders::Entry> expected{{"content-length", "3"},
                                                   {"HOST", "example.test"}};
    EXPECT_EQ(server.requests().at(0).headers.entries(), expected);
    EXPECT_THROW(send(HttpRequest::post(server.url("/p"), "abc", {{"Content-Length", "4"}})),
                 ProgramError);
}

TEST_F(HttpClientTest, HeadHasHeadersButNoBody) {
    // Registered for GET, the route answers HEAD too. Its Content-Length says 10 though no body
    // follows, so a client that waited for those ten bytes would run into its time-out.
    server.on("GET", "/file", {.body = "0123456789"});
    const HttpResponse response = send(HttpRequest::head(server.url("/file")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.value("Content-Length"), "10");
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(server.requests().at(0).method, "HEAD");
}

TEST_F(HttpClientTest, ErrorStatusesAreResponses) {
    server.on("GET", "/broken", {.status = 503, .body = "down"});
    // No route exists for this path, and the 404 still comes back as a response. HttpError is kept
    // for transfers that break, so callers have to look at the status themselves.
    EXPECT_EQ(send(HttpRequest::get(server.url("/nowhere"))).status, 404);
    const HttpResponse response = send(HttpRequest::get(server.url("/broken")));
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(response.body, "down");
}

TEST_F(HttpClientTest, TextIsDecodedByTheResponseCharset) {
    // Neither type names a charset, so the default depends on the type: the JSON bytes c3 a9 are
    // read as UTF-8, while the lone byte e9, which is not valid UTF-8, still gives the same letter
    // for HTML.
    server.on("GET", "/json",
              {.headers = {{"Content-Type", "application/json"}}, .body = "\"\xc3\xa9\""});
    server.on("GET", "/html", {.headers = {{"Content-Type", "text/html"}}, .body = "\xe9"});
    EXPECT_EQ(send(HttpRequest::get(server.url("/json"))).text(), QStringLiteral("\"\u00e9\""));
    EXPECT_EQ(send(HttpRequest::get(server.url("/html"))).text(), QStringLiteral("\u00e9"));
}

TEST_F(HttpClientTest, RedirectsAreFollowedAndTheResponseKnowsWhereItEnded) {
    server.redirect("GET", "/a", QStringLiteral("b?step=2"), 302);  // relative
    server.redirect("GET", "/b", server.url("/c").toString(), 301);
    server.on("GET", "/c", {.body = "arrived"});
    const HttpResponse response = send(HttpRequest::get(server.url("/a")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "arrived");
    EXPECT_EQ(response.url, server.url("/c"));
    // response.request is the last request sent, not the one passed in.
    EXPECT_EQ(response.request.url, server.url("/c"));
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[1].target, "/b?step=2");
}

TEST_F(HttpClientTest, RedirectedPostBecomesGetOnlyWhereBrowsersDoSo) {
    struct Case {
        int status;
        QByteArray method;  // of the redirected request
        QByteArray body;
    };
    for (const Case& c : {Case{301, "GET", ""}, Case{302, "GET", ""}, Case{303, "GET", ""},
                          Case{307, "POST", "x=1"}, Case{308, "POST", "x=1"}}) {
        // Forgetting the previous round keeps the redirected request at index 1 in each case.
        server.clearRequests();
        server.redirect("POST", "/form", QStringLiteral("/done"), c.status);
        // The empty method lets one route answer both GET and POST, so a wrong choice by the
        // client shows up in the checks below and not as a 404.
        server.on("", "/done", {.body = "ok"});
        const HttpResponse response = send(HttpRequest::post(
            server.url("/form"), "x=1", {{"Content-Type", "application/x-www-form-urlencoded"}}));
        ASSERT_EQ(server.requests().size(), 2u) << c.status;
        const test::RecordedRequest& second = server.requests()[1];
        EXPECT_EQ(second.method, c.method) << c.status;
        EXPECT_EQ(second.body, c.body) << c.status;
        // An empty expected body marks the cases that turned into GET. There the fields that
        // described the old body must be gone too, or the server would wait for three bytes that
        // never come.
        EXPECT_EQ(second.headers.contains("Content-Type"), !c.body.isEmpty()) << c.status;
        EXPECT_EQ(second.headers.contains("Content-Length"), !c.body.isEmpty()) << c.status;
        EXPECT_EQ(response.request.method, c.method) << c.status;
    }
}

TEST_F(HttpClientTest, ARedirectToAnotherOriginDropsWhatNamedOrIdentifiedTheFirst) {
    FakeHttpServer other;  // another port: another origin
    other.on("GET", "/there", {.body = "elsewhere"});
    server.redirect("GET", "/away", other.url("/there").toString());
    server.redirect("GET", "/near", QStringLiteral("/here"));
    server.on("GET", "/here", {.body = "here"});
    // Host names the first server, and Authorization and Cookie identify the user to it, so none
    // of the three may reach another origin. The last field is none of these and is passed on.
    const HttpHeaders sent{{"Host", "first.example"},
                           {"Authorization", "Bearer t0ken"},
                           {"Cookie", "SID=s3cret"},
                           {"X-Goog-Visitor-Id", "CgtW"}};

    EXPECT_EQ(send(HttpRequest::get(server.url("/away"), sent)).body, "elsewhere");
    ASSERT_EQ(other.requests().size(), 1u);
    const HttpHeaders& there = other.requests()[0].headers;
    EXPECT_FALSE(there.contains("Authorization"));
    EXPECT_FALSE(there.contains("Cookie"));
    EXPECT_EQ(there.value("Host"), "127.0.0.1:" + QByteArray::number(other.server().port()));
    EXPECT_EQ(there.value("X-Goog-Visitor-Id"), "CgtW");

    // The same origin keeps every field.
    server.clearRequests();
    EXPECT_EQ(send(HttpRequest::get(server.url("/near"), sent)).body, "here");
    ASSERT_EQ(server.requests().size(), 2u);
    // The whole lists are compared, so the caller's own Host, first.example, must survive the
    // redirect as well.
    EXPECT_EQ(server.requests()[1].headers, server.requests()[0].headers);
    EXPECT_EQ(server.requests()[1].headers.value("Cookie"), "SID=s3cret");
}

TEST_F(HttpClientTest, RedirectsCanBeLeftUnfollowedAndAreBounded) {
    server.redirect("GET", "/loop", QStringLiteral("/loop"));
    HttpRequest request = HttpRequest::get(server.url("/loop"));
    request.followRedirects = false;
    const HttpResponse response = send(request);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.headers.value("Location"), "/loop");

    EXPECT_EQ(failure(HttpRequest::get(server.url("/loop"))).kind(),
              HttpError::Kind::TooManyRedirects);
    // One request comes from the unfollowed send above, one is the first request of the followed
    // send, and kMaxRedirects more follow before the client gives up.
    EXPECT_EQ(server.requestsTo(QStringLiteral("/loop")).size(),
              1u + 1u + HttpClient::kMaxRedirects);
}

TEST_F(HttpClientTest, ChunkedBodiesAreDecoded) {
    // The pattern repeats every 251 bytes. Losing or doubling a block of 4096 bytes would shift
    // what follows by 4096 mod 251 = 80 places, so the comparison would notice it.
    const QByteArray body = FakeHttpServer::pattern(0, 300 * 1024);
    server.on("GET", "/chunked", {.body = body, .chunked = true});
    const HttpResponse response = send(HttpRequest::get(server.url("/chunked")));
    EXPECT_EQ(response.headers.value("Transfer-Encoding"), "chunked");
    EXPECT_EQ(response.body, body);
}

TEST_F(HttpClientTest, GzipAndDeflateBodiesAreDecoded) {
    QByteArray text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + QByteArray::number(i) + " of a compressible body\n";
    }
    struct Case {
        const char* coding;
        int windowBits;
    };
    // "deflate" is listed twice because servers differ: the standard means the zlib wrapper (15),
    // yet some send raw deflate (-15). The header is the same for both, so the client has to tell
    // them apart by the data.
    for (const Case& c : {Case{"gzip", 16 + 15}, Case{"deflate", 15}, Case{"deflate", -15}}) {
        // windowBits is part of the path so that the two deflate cases get routes of their own,
        // /deflate/15 and /deflate/-15.
        const QString path =
            QStringLiteral("/%1/%2").arg(QLatin1String(c.coding)).arg(c.windowBits);
        server.on(
            "GET", path,
            {.headers = {{"Content-Encoding", c.coding}}, .body = compress(text, c.windowBits)});
        const HttpResponse response =
            send(HttpRequest::get(server.url(path), {{"accept-encoding", "gzip, deflate"}}));
        EXPECT_EQ(response.body, text) << c.coding << c.windowBits;
        EXPECT_EQ(response.headers.value("Content-Encoding"), c.coding);  // still visible
    }
    // Two gzip members back to back read as one body.
    server.on("GET", "/two",
              {.headers = {{"Content-Encoding", "gzip"}},
               .body = compress("first ", 31) + compress("second", 31)});
    // Decoding has to go on after the end of the first member; stopping there would give just
    // "first ".
    EXPECT_EQ(send(HttpRequest::get(server.url("/two"))).body, "first second");
}

TEST_F(HttpClientTest, CorruptOrTruncatedCompressedBodiesFail) {
    const QByteArray gz = compress(FakeHttpServer::pattern(0, 100000), 31);
    server.on("GET", "/corrupt",
              {.headers = {{"Content-Encoding", "gzip"}}, .body = "not gzip at all"});
    // Half of a valid stream, sent as a complete HTTP body. The framing is satisfied, so it is
    // left to the decoder to notice that the gzip data has not ended.
    server.on("GET", "/truncated",
              {.headers = {{"Content-Encoding", "gzip"}}, .body = gz.left(gz.size() / 2)});
    EXPECT_EQ(failure(HttpRequest::get(server.url("/corrupt"))).kind(), HttpError::Kind::Decoding);
    EXPECT_EQ(failure(HttpRequest::get(server.url("/truncated"))).kind(),
              HttpError::Kind::Decoding);
}

TEST_F(HttpClientTest, ABodyCutShortIsAnErrorNotAnEnd) {
    const QByteArray body = FakeHttpServer::pattern(0, 50000);
    server.on("GET", "/cut", {.body = body, .breakAfter = 1000});
    server.on("GET", "/cut-chunked", {.body = body, .breakAfter = 1000, .chunked = true});
    for (const char* path : {"/cut", "/cut-chunked"}) {
        // The client and the URL are parameters, not captures: a coroutine keeps its parameters in
        // its frame, whereas captures stay in the closure object and would be gone if the task
        // outlived it.
        const Drained drained = test::run([](HttpClient& c, QUrl url) -> Task<Drained> {
            co_return co_await drain(co_await c.open(HttpRequest::get(url)));
        }(client, server.url(QString::fromLatin1(path))));
        // The 1000 bytes sent before the break are handed out first, then the error. With
        // Content-Length the missing 49000 bytes give the break away; with chunks it is the
        // missing last chunk.
        EXPECT_EQ(drained.body, body.left(1000)) << path;
        ASSERT_TRUE(drained.error) << path;
        EXPECT_EQ(drained.error->kind(), HttpError::Kind::ConnectionClosed) << path;
    }
}

TEST_F(HttpClientTest, AStalledBodyEndsInTheTimeOut) {
    // The head and 2000 bytes arrive, then nothing more. The request's own time-out has to cover
    // the body as well as the head, and the bytes already received are still delivered.
    server.on("GET", "/stall", {.body = FakeHttpServer::pattern(0, 100000), .stallAfter = 2000});
    HttpRequest request = HttpRequest::get(server.url("/stall"));
    request.timeout = 300ms;
    const Drained drained = test::run([](HttpClient& c, HttpRequest r) -> Task<Drained> {
        co_return co_await drain(co_await c.open(std::move(r)));
    }(client, request));
    EXPECT_EQ(drained.body.size(), 2000);
    ASSERT_TRUE(drained.error);
    EXPECT_EQ(drained.error->kind(), HttpError::Kind::TimedOut);
    EXPECT_TRUE(drained.error->message().contains(QStringLiteral("127.0.0.1")))
        << drained.error->message().toStdString();
}

TEST_F(HttpClientTest, ALateHeadEndsInTheClientsTimeOut) {
    // The delay is far longer than the time-out, which is set on the client here, not on the
    // request. The message must say which phase of the transfer was waiting.
    server.on("GET", "/late", {.delay = 20s});
    client.setTimeout(300ms);
    const HttpError error = failure(HttpRequest::get(server.url("/late")));
    EXPECT_EQ(error.kind(), HttpError::Kind::TimedOut);
    EXPECT_TRUE(error.message().contains(QStringLiteral("waiting for the response head")));
}

TEST_F(HttpClientTest, ConnectionRefused) {
    // Port 0 lets the system choose a free port. Closing the probe leaves a port number that
    // nothing listens on, so the connection is refused at once instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const HttpError error =
        failure(HttpRequest::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    EXPECT_EQ(error.kind(), HttpError::Kind::ConnectionRefused);
    EXPECT_EQ(error.host(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(error.message().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
}

TEST_F(HttpClientTest, TlsToAPlainServerFailsAsTls) {
    QUrl url = server.url("/");
    url.setScheme(QStringLiteral("https"));
    EXPECT_EQ(failure(HttpRequest::get(url)).kind(), HttpError::Kind::Tls);
}

TEST_F(HttpClientTest, OnlyHttpUrlsWithAHostAreRequested) {
    // Both URLs end in an HttpError and not in ProgramError, so a caller handles a URL it cannot
    // request like any other failed transfer.
    EXPECT_EQ(failure(HttpRequest::get(QUrl(QStringLiteral("ftp://127.0.0.1/x")))).kind(),
              HttpError::Kind::UnsupportedUrl);
    EXPECT_EQ(failure(HttpRequest::get(QUrl(QStringLiteral("/relative")))).kind(),
              HttpError::Kind::UnsupportedUrl);
}

TEST_F(HttpClientTest, HeaderInjectionIsRefusedBeforeAnythingIsSent) {
    HttpRequest request = HttpRequest::get(server.url("/"));
    EXPECT_THROW(request.headers.add("X-Name", "v\r\nInjected: yes"), ProgramError);
    // A visitor id as a service might answer it, with a line break or another control.
    for (const QByteArray& visitor : {QByteArray("CgtW\r\nX-Admin: 1"), QByteArray("CgtW\nX: 1"),
                                      QByteArray("CgtW\x0b"), QByteArray("CgtW\x7f")}) {
        // The same value is tried two ways: through set() on an existing request, and in a header
        // list built in place and sent. The second check accepts the exception from either the
        // building or the sending.
        EXPECT_THROW(request.headers.set("X-Goog-Visitor-Id", visitor), ProgramError);
        EXPECT_THROW(send(HttpRequest::get(server.url("/"), {{"X-Goog-Visitor-Id", visitor}})),
                     ProgramError);
    }
    EXPECT_TRUE(request.headers.isEmpty());
    // The method is written into the request line, so a line break in it would end that line
    // early. It has to be checked like the header values.
    request.method = "GET /other HTTP/1.1\r\n";
    EXPECT_THROW(send(request), ProgramError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, AClientDestroyedMidRequestFailsItsTaskWithoutCrashing) {
    server.on("GET", "/slow", {.delay = 20s});
    auto owned = std::make_unique<HttpClient>();
    Task<HttpResponse> pending = owned->send(HttpRequest::get(server.url("/slow")));
    // Waiting until the server has recorded the request makes sure that it is under way when the
    // client goes, and the 20 second delay keeps the answer from coming first. The task moves
    // forward here without being awaited.
    ASSERT_TRUE(test::runUntil([&] { return server.requests().size() == 1; }));
    owned.reset();
    try {
        // The task outlives its client. It must end with Aborted, neither hanging nor reaching
        // into the destroyed object.
        test::run(std::move(pending));
        ADD_FAILURE() << "the request survived its client";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), HttpError::Kind::Aborted);
    }
}

TEST_F(HttpClientTest, DroppingAStreamEarlyClosesTheConnection) {
    // 200 MiB is far more than the buffers on the way hold, so the transfer is still going on when
    // the stream is dropped at the end of the block below.
    server.serveGenerated(QStringLiteral("/big"), 200 * 1024 * 1024);
    {
        HttpStream stream = test::run(client.open(HttpRequest::get(server.url("/big"))));
        EXPECT_EQ(stream.head().headers.value("Content-Length"),
                  QByteArray::number(200 * 1024 * 1024));
        const auto first = test::run(stream.next());
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, FakeHttpServer::pattern(0, first->size()));
        EXPECT_EQ(server.server().connectionCount(), 1);
    }
    EXPECT_TRUE(test::runUntil([&] { return server.server().connectionCount() == 0; }));
}

// A TLS server of Qt's own with a self-signed certificate for 127.0.0.1,
// answering every request with `body`.
class TlsServer {
  public:
    TlsServer(const QString& certPath, const QString& keyPath, QByteArray body)
        : body_(std::move(body)) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(test::readFile(certPath)));
        configuration.setPrivateKey(QSslKey(test::readFile(keyPath), QSsl::Ec));
        server_.setSslConfiguration(configuration);
        // Connected before listen(), so no connection can arrive unnoticed. Several may be waiting
        // at one signal; the loop takes them until nextPendingConnection() gives null.
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    // The head may arrive in pieces, so the bytes are gathered until the blank
                    // line is there. request_ is not cleared between connections.
                    request_ += socket->readAll();
                    if (request_.contains("\r\n\r\n")) {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " +
                                      QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                        // The socket closes only after the bytes just written have gone out.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    QUrl url() const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/secure?k=v").arg(server_.serverPort()));
    }
    const QByteArray& request() const { return request_; }

  private:
    QSslServer server_;
    QByteArray body_;
    QByteArray request_;
};

TEST_F(HttpClientTest, HttpsGoesThroughTlsAndChecksTheCertificate) {
    test::TempDir dir;
    const QString cert = dir.file(QStringLiteral("cert.pem"));
    const QString key = dir.file(QStringLiteral("key.pem"));
    QProcess openssl;
    // Makes a short-lived P-256 key and a self-signed certificate. The address must appear in
    // subjectAltName, because that is where the check of an IP address against a certificate
    // looks.
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        GTEST_SKIP() << "openssl could not make a test certificate";
    }
    const QByteArray body = FakeHttpServer::pattern(0, 1024 * 1024);
    TlsServer tls(cert, key, body);

    // Not trusted yet: the handshake fails on the certificate.
    const HttpError untrusted = failure(HttpRequest::get(tls.url()));
    EXPECT_EQ(untrusted.kind(), HttpError::Kind::Tls);
    EXPECT_TRUE(untrusted.message().contains(QStringLiteral("127.0.0.1")))
        << untrusted.message().toStdString();

    // The certificate is its own issuer, so trusting it means adding it as a CA. The default
    // configuration is shared by the whole process and is put back right after the request, so
    // that later tests do not inherit the extra trust.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificate(QSslCertificate(test::readFile(cert)));
    QSslConfiguration::setDefaultConfiguration(trusting);
    const HttpResponse response = send(HttpRequest::get(tls.url(), {{"Accept", "*/*"}}));
    QSslConfiguration::setDefaultConfiguration(original);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, body);
    EXPECT_TRUE(tls.request().startsWith("GET /secure?k=v HTTP/1.1\r\nHost: 127.0.0.1:"));
}

}  // namespace
}  // namespace tunora
