// Loopback throughput of HttpServer → HttpClient: a large body streamed with
// Content-Length and chunked, and small requests one after another. Prints
// MB/s, the peak bytes each side held, and the process's peak RSS.
//
//   bench_http [MiB to stream, default 1024]
#include "platform/http/http_client.h"
#include "platform/http/http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <exception>
#include <memory>

using namespace tunora;

namespace {

// Serves generated bodies from an HttpServer and fetches them with an HttpClient in the same
// process, so one peak RSS figure covers both ends. main registers three routes, then stream()
// times each large body by passing pull() to runToEnd(), which turns the asynchronous transfer
// into a blocking call that still throws on failure. The small requests follow only when both
// bodies arrived whole. The exit code is 0 only if all of them were answered with 200.
constexpr qint64 MiB = 1024 * 1024;

// Takes the text after the 6 characters of "VmHWM:", so a line "VmHWM:    51200 kB" gives "51200
// kB". Gives "?" when the file can't be opened or has no such line.
QByteArray peakRss() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                return line.mid(6).trimmed();
            }
        }
    }
    return "?";
}

struct Figures {
    qint64 bytes = 0;
    qint64 peakBuffered = 0;
};

// The url is taken by value so that the coroutine owns it across suspensions. client and out are
// references and must outlive the task, which holds because runToEnd() blocks until it ends.
QCoro::Task<> pull(HttpClient& client, QUrl url, Figures& out) {
    HttpStream stream = co_await client.open(HttpRequest::get(std::move(url)));
    while (auto piece = co_await stream.next()) {
        out.bytes += piece->size();
    }
    // Read after the last piece, so the peak covers the whole body.
    out.peakBuffered = stream.peakBufferedBytes();
}

// QCoro::waitFor never returns when the awaited task throws: the failure is
// caught inside a coroutine that always completes, then rethrown here.
QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

void runToEnd(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(capture(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
}

QCoro::Task<> smallRequests(HttpClient& client, QUrl url, int count, int& ok) {
    for (int i = 0; i < count; ++i) {
        const HttpResponse response = co_await client.send(HttpRequest::get(url));
        ok += response.status == 200 ? 1 : 0;
    }
}

// False when the body did not arrive whole.
bool stream(HttpServer& server, HttpClient& client, const char* name, const QString& path,
            qint64 total) {
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    runToEnd(pull(client, server.url(path), figures));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The rate is in units of 10^6 bytes, the size in MiB: 1024 MiB are 1073.7 MB, so 2 seconds
    // give 536.9 MB/s.
    std::printf("%-28s %8.1f MB/s  (%lld MiB in %.2f s; client held at most %lld KiB)\n", name,
                double(figures.bytes) / 1e6 / seconds, figures.bytes / MiB, seconds,
                figures.peakBuffered / 1024);
    if (figures.bytes != total) {
        std::printf("  ERROR: received %lld of %lld bytes\n", figures.bytes, total);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qint64 total = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024) * MiB;
    // Declared before the server because the route handlers keep a reference to it, and locals are
    // destroyed in reverse order. total is a whole number of MiB and 4 blocks make one, so the sum
    // lands exactly on total: 1024 MiB are 4096 blocks.
    const QByteArray block(256 * 1024, 'x');

    HttpServer server;
    server.listen();
    const auto body = [&block, total](bool knownLength) {
        return [&block, total, knownLength](const HttpServerRequest&, HttpResponder& responder) {
            // Each request gets a counter of its own, shared by copies of the closure below, so
            // the next request starts again from 0.
            auto sent = std::make_shared<qint64>(0);
            std::optional<qint64> length;
            if (knownLength) {
                length = total;
            }
            return responder.stream(
                200, {}, length, [&block, total, sent]() -> QCoro::Task<std::optional<QByteArray>> {
                    if (*sent >= total) {
                        co_return std::nullopt;
                    }
                    *sent += block.size();
                    co_return block;
                });
        };
    };
    server.route("GET", QStringLiteral("/length"), body(true));
    server.route("GET", QStringLiteral("/chunked"), body(false));
    server.route("GET", QStringLiteral("/small"),
                 [](const HttpServerRequest&, HttpResponder& responder) {
                     return responder.send(200, {{"Content-Type", "application/json"}},
                                           QByteArrayLiteral("{\"ok\":true}"));
                 });

    HttpClient client;
    constexpr int kSmall = 2000;
    int ok = 0;
    QElapsedTimer clock;
    try {
        bool whole =
            stream(server, client, "stream, Content-Length", QStringLiteral("/length"), total);
        // The call stands left of && so that the chunked transfer runs even when the first one
        // came up short.
        whole =
            stream(server, client, "stream, chunked", QStringLiteral("/chunked"), total) && whole;
        if (!whole) {
            return 1;
        }
        clock.start();
        runToEnd(smallRequests(client, server.url(QStringLiteral("/small")), kSmall, ok));
    } catch (const Error& error) {
        std::fprintf(stderr, "ERROR: a transfer failed: %s\n", qPrintable(error.toString()));
        return 1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("%-28s %8.0f requests/s  (%d of %d answered 200)\n",
                "small GET, one connection each", kSmall / seconds, ok, kSmall);

    std::printf("server held at most %lld KiB unsent; peak RSS %s\n",
                server.peakQueuedBytes() / 1024, peakRss().constData());
    return ok == kSmall ? 0 : 1;
}
