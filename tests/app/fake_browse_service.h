#pragma once

// FakeBrowseService: a loopback fake of the music service's browse endpoint
// with a real client over it, for the tests of the pages' holders. It answers
// POSTs to "browse" by their "ctoken" (a next page), else by the body's
// "browseId" (a first page); an answer may be held until the test releases it.

#include "devuduv/devuduv.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QStringList>

#include <map>
#include <memory>

namespace tunora::app {

// A held answer waits for release().
class FakeBrowseService {
  public:
    FakeBrowseService() : table_(std::make_shared<Table>()) {
        tunora::test::FakeRoute route;
        route.handler = [table = table_](const HttpServerRequest& request, HttpResponder& responder) {
            return respond(table, request, responder);
        };
        server_.onPrefix("POST", QStringLiteral("/youtubei/v1/browse"), std::move(route));

        devuduv::ServiceConfig config;
        config.origin = server_.baseUrl().toString();
        config.apiKey = QStringLiteral("test-key");
        client_ = std::make_unique<devuduv::DEVuduv>(
            devuduv::YTConfig(QStringLiteral("VISITOR"), QStringLiteral("en"), QStringLiteral("IN")),
            devuduv::YTClient::IdUpdate(), devuduv::ClientSettings(), std::move(config));
    }
    ~FakeBrowseService() {
        // Held answers go out, so no handler outlives the test.
        table_->releasedAll = true;
        tunora::test::runUntil([this] { return table_->waiting == 0; });
    }

    void answer(const QString& key, const QByteArray& body, bool held = false) {
        table_->answers[key] = Answer{.status = 200, .body = body, .held = held};
    }
    void fail(const QString& key, int status) { table_->answers[key] = Answer{.status = status}; }
    void release(const QString& key) { table_->released.append(key); }

    // The keys asked for, in order; those still held.
    const QStringList& asked() const { return table_->asked; }
    int waiting() const { return table_->waiting; }
    devuduv::DEVuduv* client() const { return client_.get(); }

  private:
    struct Answer {
        int status = 200;
        QByteArray body{};
        bool held = false;
    };
    struct Table {
        std::map<QString, Answer> answers;
        QStringList asked;
        QStringList released;
        bool releasedAll = false;
        int waiting = 0;
    };

    static Task<> respond(std::shared_ptr<Table> table, const HttpServerRequest& request, HttpResponder& responder) {
        QString key = request.query().queryItemValue(QStringLiteral("ctoken"), QUrl::FullyDecoded);
        if (key.isEmpty()) {
            key = parseJson(QByteArrayView(request.body))[QStringLiteral("browseId")].textOr();
        }
        table->asked.append(key);
        Answer answer{.status = 404};
        if (const auto found = table->answers.find(key); found != table->answers.end()) {
            answer = found->second;
        }
        ++table->waiting;
        // Each release lets one held request of its key go.
        while (answer.held && !table->releasedAll && !table->released.removeOne(key)) {
            co_await delay(std::chrono::milliseconds(5));
        }
        --table->waiting;
        HttpHeaders headers;
        if (!answer.body.isEmpty()) {
            headers.add("Content-Type", "application/json; charset=UTF-8");
        }
        co_await responder.send(answer.status, std::move(headers), std::move(answer.body));
    }

    std::shared_ptr<Table> table_;
    tunora::test::FakeHttpServer server_;
    std::unique_ptr<devuduv::DEVuduv> client_;
};

}  // namespace tunora::app
