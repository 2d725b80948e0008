// LogSink: repeated messages folded into a line with their count, and an
// output that takes nothing holding up neither the thread that logs nor the
// HTTP server on it.
#include "platform/core/log_sink.h"
#include "platform/core/log.h"
#include "platform/http/http_client.h"
#include "platform/http/http_server.h"

#include "support/event_loop.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tunora {
namespace {

using namespace std::chrono_literals;

// A pipe: the sink writes to one end, the test reads the other (or not).
class Pipe {
  public:
    Pipe() {
        EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0);
        ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        closeReadEnd();
        ::close(ends_[1]);
    }
    int writeEnd() const { return ends_[1]; }
    void closeReadEnd() {
        if (ends_[0] >= 0) {
            ::close(ends_[0]);
            ends_[0] = -1;
        }
    }
    // Everything written so far, as lines.
    QStringList lines() {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;) {
            text_.append(buffer, qsizetype(n));
        }
        return QString::fromLocal8Bit(text_).split(u'\n', Qt::SkipEmptyParts);
    }

  private:
    int ends_[2] = {-1, -1};
    QByteArray text_;
};

// The count a folded line carries, 0 for a line as it came.
int foldedCount(const QString& line) {
    static const QRegularExpression count(QStringLiteral(R"( \(repeated (\d+) more times\)\z)"));
    const QRegularExpressionMatch match = count.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

const QString kFlood = QStringLiteral("Refusing a connection: 256 are open");
const QString kFloodLine = QStringLiteral("test.fold: ") + kFlood;

TEST(LogSink, RepeatedMessagesAreFoldedIntoLinesWithTheirCount) {
    Pipe pipe;
    LogSink sink(pipe.writeEnd(), LogSink::Options{.foldWindow = 100ms});
    sink.install();
    const Logger log("test.fold");
    for (int i = 0; i < 1000; ++i) {
        log.warning(kFlood);
    }
    log.warning(QStringLiteral("Something else"));
    log.info(kFlood);  // another kind of message

    // The first at once; the others, counted, once their window has passed.
    const auto flood = [&] {
        QStringList lines;
        for (const QString& line : pipe.lines()) {
            if (line.startsWith(kFloodLine) && !line.contains(u"Something")) {
                lines << line;
            }
        }
        return lines;
    };
    const auto folded = [&] {
        int sum = 0;
        for (const QString& line : flood()) {
            sum += foldedCount(line);
        }
        return sum;
    };
    ASSERT_TRUE(test::runUntil([&] { return folded() == 999; }));
    const QStringList lines = pipe.lines();
    EXPECT_EQ(lines.first(), kFloodLine);
    EXPECT_EQ(lines.count(QStringLiteral("test.fold: Something else")), 1);
    EXPECT_EQ(lines.count(kFloodLine), 2);  // the first warning, and the info
    EXPECT_LT(flood().size(), 50);          // a line a window, not one each
}

TEST(LogSink, WhatIsFoldedIsWrittenWhenTheSinkCloses) {
    Pipe pipe;
    auto sink = std::make_unique<LogSink>(pipe.writeEnd(), LogSink::Options{.foldWindow = 1h});
    sink->install();
    const Logger log("test.fold");
    for (int i = 0; i < 6; ++i) {
        log.warning(kFlood);
    }
    sink.reset();
    EXPECT_EQ(pipe.lines(),
              (QStringList{kFloodLine, kFloodLine + QStringLiteral(" (repeated 5 more times)")}));
    // Qt's own handler is back.
    log.warning(kFlood);
    EXPECT_EQ(pipe.lines().size(), 2);
}

// Points stderr at another descriptor while it lives.
class StderrTo {
  public:
    explicit StderrTo(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~StderrTo() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StderrTo(const StderrTo&) = delete;
    StderrTo& operator=(const StderrTo&) = delete;

  private:
    int saved_;
};

TEST(LogSink, AStderrThatTakesNothingHoldsUpNeitherTheLoggerNorTheServer) {
    Pipe pipe;  // never read: once it is full, every write to it would block
    const StderrTo redirect(pipe.writeEnd());
    LogSink sink(STDERR_FILENO, LogSink::Options{.maxQueuedBytes = 16 * 1024});
    sink.install();
    const Logger log("test.blocked");
    for (int i = 0; i < 20000; ++i) {
        log.warning(QStringLiteral("Line %1 of a flood that no pipe holds").arg(i));
    }
    EXPECT_GT(sink.droppedLines(), 0u);

    // Connections past the cap, each refused with a warning, while one is held.
    HttpServer server(HttpServer::Options{.maxConnections = 1});
    server.listen();
    server.route("GET", QStringLiteral("/hold"),
                 [](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                     co_await responder.untilClosed();
                 });
    server.route("GET", QStringLiteral("/ok"),
                 [](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                     co_await responder.send(200, {}, "fine");
                 });
    auto holder = std::make_unique<QTcpSocket>();
    holder->connectToHost(QHostAddress::LocalHost, server.port());
    holder->write("GET /hold HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(test::runUntil([&] { return server.connectionCount() == 1; }));
    for (int i = 0; i < 100; ++i) {
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(test::runUntil([&] {
            return late.bytesAvailable() > 0 || late.state() == QAbstractSocket::UnconnectedState;
        }));
        EXPECT_TRUE(late.readAll().startsWith("HTTP/1.1 503"));
    }

    holder.reset();
    ASSERT_TRUE(test::runUntil([&] { return server.connectionCount() == 0; }));
    HttpClient client;
    EXPECT_EQ(test::run(client.send(HttpRequest::get(server.url(QStringLiteral("/ok"))))).body,
              "fine");

    // The reader goes; the writer hears of it and stops trying.
    pipe.closeReadEnd();
}

}  // namespace
}  // namespace tunora
