#pragma once

#include "support/log_capture.h"

// Shared pieces of the stream-resolution tests: a client configuration that
// points at a fake server and records retry pauses instead of waiting, and
// watch pages.

#include "youtube_unspool/reverse_engineering/youtube_http_client.h"

#include "support/fake_http_server.h"

#include <QtMessageHandler>

#include <chrono>
#include <initializer_list>
#include <vector>

namespace tunora::unspool::test {

using Pauses = std::vector<std::chrono::milliseconds>;

// The fake server's origin; a rate-limit domain no loopback host ends in.
// Pauses are recorded in `pauses` (when given) and take no time.
UnspoolConfig fakeConfig(const tunora::test::FakeHttpServer& server, Pauses* pauses = nullptr);

// A page configuration with visitor data and a signature timestamp.
extern const QString kConfig;

// A watch page with `ytCfg` as its configuration, with or without its player
// element and its og:url meta element.
QString watchPageHtml(const QString& ytCfg = kConfig, bool player = true, bool ogUrl = true);

// An HTML answer of `html` that sets the given cookies.
tunora::test::FakeRoute page(const QString& html,
                             std::initializer_list<QByteArray> setCookies = {});

using tunora::test::LogCapture;

}  // namespace tunora::unspool::test
