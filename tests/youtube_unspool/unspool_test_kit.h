#pragma once

// Shared pieces of the stream-resolution tests: a client configuration that
// points at a fake server and records retry pauses instead of waiting.

#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "support/fake_http_server.h"

#include <QtMessageHandler>

#include <chrono>
#include <vector>

namespace tunora::unspool::test {

using Pauses = std::vector<std::chrono::milliseconds>;

// The fake server's origin; a rate-limit domain no loopback host ends in.
// Pauses are recorded in `pauses` (when given) and take no time.
UnspoolConfig fakeConfig(const tunora::test::FakeHttpServer& server, Pauses* pauses = nullptr);

// The messages logged under one category while it lives.
class LogCapture {
  public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    const QStringList& messages() const { return messages_; }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QByteArray category_;
    QStringList messages_;
    QtMessageHandler previous_;
};

}  // namespace tunora::unspool::test
