// A real HttpServer on 127.0.0.1 fed raw bytes over a loopback connection:
// the bytes are sent, the client's side is shut for writing, and whatever
// the server answers is read until it closes.
//
// Properties: the server closes the connection in time (no hang, no
// connection left behind); what it sends is HTTP: a complete head parses as
// a response head, and a cut one could still start one; and afterwards a
// well-formed request on a new connection is still answered 200.
#include "fuzz_kit.h"

#include "platform/http/byte_range.h"
#include "platform/http/http_server.h"
#include "platform/http/http_wire.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <functional>

#include <sys/socket.h>

using namespace tunora;

namespace {

constexpr int kDeadlineMs = 5000;

HttpServer& server() {
    static HttpServer* instance = [] {
        fuzz::ensureApplication();
        HttpServer::Options options;
        options.maxBodyBytes = 64 * 1024;
        options.idleTimeout = std::chrono::milliseconds(2000);
        auto* s = new HttpServer(options);
        const QByteArray body(1000, 'b');
        s->route("GET", QStringLiteral("/bytes"),
                 [body](const HttpServerRequest&, HttpResponder& responder) {
                     return serveByteRanges(
                         responder, body.size(), {{"Content-Type", "audio/webm"}},
                         [body](qint64 start, qint64 end) -> Task<ByteSource> {
                             co_return bytesSource(body.mid(start, end - start), 300);
                         });
                 });
        s->route("POST", QStringLiteral("/echo"),
                 [](const HttpServerRequest& request, HttpResponder& responder) {
                     return responder.send(200, {{"Content-Type", "text/plain"}}, request.body);
                 });
        s->listen();
        return s;
    }();
    return *instance;
}

void spinUntil(const std::function<bool()>& condition, const char* what) {
    QDeadlineTimer deadline(kDeadlineMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            fuzz::fail(what);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
}

// Sends `input`, shuts the sending side when `halfClose` (so that a request
// cut short ends), and gives what came back until the server closed. A
// QTcpSocket server takes the half-close for the client leaving, so an
// answer may be cut or missing then; a well-formed request is sent without
// it and asks the server to close instead.
QByteArray exchange(QByteArrayView input, bool halfClose) {
    QTcpSocket socket;
    QByteArray received;
    bool ended = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { ended = true; });
    QObject::connect(&socket, &QTcpSocket::errorOccurred,
                     [&](QAbstractSocket::SocketError) { ended = true; });
    socket.connectToHost(QHostAddress::LocalHost, server().port());
    spinUntil([&] { return ended || socket.state() == QAbstractSocket::ConnectedState; },
              "no connection to the server");
    if (!ended) {
        socket.write(input.data(), input.size());
        spinUntil([&] { return ended || socket.bytesToWrite() == 0; },
                  "the server stopped reading");
        if (!ended && halfClose) {
            ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        }
    }
    spinUntil([&] { return ended; }, "the server kept the connection open after the input ended");
    received += socket.readAll();
    return received;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::onlyThrows<>("HttpServer", [&] {
        const QByteArray answer = exchange(fuzz::bytes(data, size), true);
        const qsizetype end = wire::findHeadEnd(answer);
        if (end >= 0) {
            FUZZ_CHECK(wire::parseResponseHead(QByteArrayView(answer).first(end)).has_value());
        } else {
            FUZZ_CHECK(wire::couldStartResponse(answer));
        }
        spinUntil([] { return server().connectionCount() == 0; },
                  "a closed connection stayed open");

        const QByteArray good = exchange(
            "GET /bytes HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=10-19\r\nConnection: "
            "close\r\n\r\n",
            false);
        FUZZ_CHECK(good.startsWith("HTTP/1.1 206 "));
        FUZZ_CHECK(good.endsWith("\r\n\r\nbbbbbbbbbb"));
        spinUntil([] { return server().connectionCount() == 0; },
                  "a closed connection stayed open");
    });
    return 0;
}
