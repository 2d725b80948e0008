#pragma once

// A loopback fake of the music service's browse endpoint and a real client
// pointed at it, for the tests of the pages' holders.

#include "devuduv/devuduv.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QStringList>

#include <map>
#include <memory>

namespace tunora::test {

// The answers a failed request gets: refused with a status and no body, or
// an object that holds nothing to show. The client reads each of them as a
// page without contents.
struct FailedAnswer {
    const char* name;
    int status;
    const char* body;  // with status 200; nullptr: no body
};
inline constexpr FailedAnswer kFailedAnswers[] = {
    {"refused", 500, nullptr},
    {"unavailable", 503, nullptr},
    {"an empty object", 200, "{}"},
    {"no contents", 200, R"({"responseContext": {}})"},
};

// BrowseAnswers: answers POSTs to "browse" by their "ctoken" (a next page),
// else by the body's "browseId" (a first page); 404 for a key it has no
// answer for. A held answer waits for release(). Its route() goes on any
// fake server; held answers go out when it is destroyed.
class BrowseAnswers {
  public:
    BrowseAnswers() : table_(std::make_shared<Table>()) {}
    ~BrowseAnswers() { releaseAll(); }
    BrowseAnswers(const BrowseAnswers&) = delete;
    BrowseAnswers& operator=(const BrowseAnswers&) = delete;

    FakeRoute route() const {
        FakeRoute route;
        route.handler = [table = table_](const HttpServerRequest& request, HttpResponder& responder) {
            return respond(table, request, responder);
        };
        return route;
    }

    void answer(const QString& key, const QByteArray& body, bool held = false) {
        table_->answers[key] = Answer{.status = 200, .body = body, .held = held};
    }
    void fail(const QString& key, int status) { table_->answers[key] = Answer{.status = status}; }
    void answer(const QString& key, const FailedAnswer& failed) {
        if (failed.body != nullptr) {
            answer(key, QByteArray(failed.body));
        } else {
            fail(key, failed.status);
        }
    }
    void release(const QString& key) { table_->released.append(key); }
    // Lets every held answer go, and those held later, and waits until they
    // have gone out: call it before the server that serves the route goes.
    void releaseAll() {
        table_->releasedAll = true;
        runUntil([this] { return table_->waiting == 0; });
    }

    // The keys asked for, in order; how many answers are still held.
    const QStringList& asked() const { return table_->asked; }
    int waiting() const { return table_->waiting; }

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
};

// FakeBrowseService: BrowseAnswers on a server of its own, and a real
// client pointed at it.
class FakeBrowseService : public BrowseAnswers {
  public:
    FakeBrowseService() {
        server_.onPrefix("POST", QStringLiteral("/youtubei/v1/browse"), route());
        devuduv::ServiceConfig config;
        config.origin = server_.baseUrl().toString();
        config.apiKey = QStringLiteral("test-key");
        client_ = std::make_unique<devuduv::DEVuduv>(
            devuduv::YTConfig(QStringLiteral("VISITOR"), QStringLiteral("en"), QStringLiteral("IN")),
            devuduv::YTClient::IdUpdate(), devuduv::ClientSettings(), std::move(config));
    }

    // A request still reading its answer ends, aborted, on a later turn of
    // the loop once the client goes: run that turn, so that nothing waits
    // on past the test (a busy machine leaves answers in flight).
    ~FakeBrowseService() {
        releaseAll();
        client_.reset();
        drainEvents();
    }

    devuduv::DEVuduv* client() const { return client_.get(); }
    // The requests as received, bodies included.
    const FakeHttpServer& server() const { return server_; }

  private:
    FakeHttpServer server_;
    std::unique_ptr<devuduv::DEVuduv> client_;
};

}  // namespace tunora::test
