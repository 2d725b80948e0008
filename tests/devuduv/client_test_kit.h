#pragma once

#include "support/log_capture.h"

// The client tests' kit: a fake music service on the loopback, a client
// pointed at it with a fixed clock and settings the test holds, small answer
// builders and a capture of the client's log lines.

#include "devuduv/devuduv.h"
#include "support/fake_http_server.h"

#include <QStringList>
#include <QtMessageHandler>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace tunora::devuduv::test {

// 2024-03-05 12:00 local time: the client version "1.20240305.01.00".
QDateTime fixedNow();

// Answers POSTs to "/youtubei/v1/<endpoint>" with JSON, chosen by the
// request's "ctoken" (none for a first page); anything unanswered is 404.
// A route that on() adds for the same path later wins over these answers.
class FakeMusicService {
  public:
    void answer(const QString& endpoint, const Value& json, const QString& ctoken = {});
    // Any other route (the home page, the pings' addresses).
    tunora::test::FakeRoute& on(QByteArray method, QString path, tunora::test::FakeRoute route = {});

    // The fake's origin, the key "test-key" and the fixed clock.
    ServiceConfig config() const;
    QString origin() const;

    // The requests to a path, in order; the bodies of the POSTs to an endpoint, parsed.
    std::vector<tunora::test::RecordedRequest> requestsTo(const QString& path) const;
    std::vector<Value> posted(const QString& endpoint) const;
    const std::vector<tunora::test::RecordedRequest>& requests() const { return server_.requests(); }
    tunora::test::FakeHttpServer& server() { return server_; }

  private:
    Task<> respond(const HttpServerRequest& request, HttpResponder& responder) const;

    // path -> ctoken -> JSON body
    std::map<QString, std::map<QString, QByteArray>> answers_;
    tunora::test::FakeHttpServer server_;
};

// The fake service, and clients made against it that read the settings
// below, which a test changes as the user would. The process-wide error stamp
// is 0 at the start of each test.
class ClientTest : public ::testing::Test {
  protected:
    void SetUp() override;

    std::unique_ptr<DEVuduv> makeClient(QString visitorId = QStringLiteral("VISITOR"),
                                        YTClient::IdUpdate onIdUpdate = {});
    // A client of another configuration (a closed origin, a short time-out).
    std::unique_ptr<DEVuduv> makeClient(ServiceConfig config, QString visitorId = QStringLiteral("VISITOR"),
                                        YTClient::IdUpdate onIdUpdate = {});
    // Settings that read the fields below at each call.
    ClientSettings settings();
    static std::int64_t errorStamp() { return YTClient::lastConnectionErrorTime().value(); }

    FakeMusicService service;
    QString language = QStringLiteral("en-IN");
    QString location = QStringLiteral("IN");
    QStringList searchHistory;
};

using tunora::test::LogCapture;

// --- Answer builders ----------------------------------------------------------

// A list row titled "Song <id>" with its video id and artwork.
Value listRow(const QString& videoId);
// A watch-next panel row of the video.
Value panelRow(const QString& videoId);
// {"musicShelfRenderer": {title, contents: rows, continuations: token}}; no
// continuation for an empty token.
Value musicShelf(const QString& title, const QStringList& videoIds, const QString& token = {});
// A one-column browse page of these section entries, with a section-list
// continuation when `token` is given.
Value singleColumnPage(const List& sections, const QString& token = {});
// A browse continuation answer: a section list's next sections, or a shelf's
// next rows.
Value sectionListContinuation(const List& sections, const QString& token = {});
Value shelfContinuation(const QStringList& videoIds, const QString& token = {});

// The request context of the fixture's client ("1.20240305.01.00", default settings).
const Value& expectedContext();
// A posted body: `body` with "context" last, as the client merges it into a
// body of its caller's; and "context" first, for the bodies that start as a
// copy of the context (watch-next, search).
Value bodyWithContext(const char* body);
Value contextThenBody(const char* body);

// The video ids of items, and the titles and ids of sections, for compact checks.
QStringList videoIds(const Value& items);
QStringList sectionTitles(const Value& sections);

}  // namespace tunora::devuduv::test
