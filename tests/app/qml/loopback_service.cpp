/*
 * Stands in for a service that can be reached or not, by swapping how one loopback server answers
 * "/". The constructor points the process-wide checker and a private client at that server.
 * Requests of failRequest() run detached and are counted in Parts, and busy() joins that count
 * with the checker's own state.
 */
#include "qml/loopback_service.h"

#include "app/guard/reachability.h"
#include "devuduv/client/client.h"
#include "platform/async/task.h"
#include "support/fake_http_server.h"

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::app::test {

namespace {

// The probe and the client give up well before a "down" answer comes.
constexpr auto kGiveUp = 300ms;
constexpr auto kDownDelay = 3s;

}  // namespace

struct LoopbackMusicService::Parts {
    tunora::test::FakeHttpServer server;
    std::unique_ptr<devuduv::YTClient> client;
    int requestsOut = 0;
};

LoopbackMusicService::LoopbackMusicService(QObject* parent) : QObject(parent), parts_(std::make_unique<Parts>()) {
    // The route is set before the checker is configured, so its first probe already finds an
    // answer.
    up();
    devuduv::ServiceConfig service;
    service.origin = parts_->server.baseUrl().toString(QUrl::StripTrailingSlash);
    service.timeout = kGiveUp;
    parts_->client = std::make_unique<devuduv::YTClient>(
        devuduv::YTConfig(u"visitor"_s, u"en"_s, u"IN"_s), [](const QString&) {}, devuduv::ClientSettings{},
        std::move(service));
    ReachabilityChecker::instance().configure(
        {.target = parts_->server.baseUrl(), .timeout = kGiveUp, .interval = 50ms});
}

// This body runs before parts_ is destroyed, so the checker drops the address while the server
// still exists.
LoopbackMusicService::~LoopbackMusicService() { ReachabilityChecker::instance().configure({}); }

void LoopbackMusicService::up() { parts_->server.on("GET", u"/"_s, {.status = 200}); }

void LoopbackMusicService::down() { parts_->server.on("GET", u"/"_s, {.status = 200, .delay = kDownDelay}); }

void LoopbackMusicService::failRequest() {
    // The lambda captures nothing: it is gone when failRequest() returns, while the coroutine may
    // still be suspended and lives on its own copies of the parameters.
    auto send = [](devuduv::YTClient* client, QString url, int* out) -> Task<> {
        ++*out;
        co_await client->sendGetRequest(std::move(url), {});
        --*out;
    };
    detach(send(parts_->client.get(), parts_->server.url(u"/"_s).toString(), &parts_->requestsOut),
           "a request of the test");
}

bool LoopbackMusicService::busy() const {
    return parts_->requestsOut > 0 || ReachabilityChecker::instance().isProbing();
}

// Told apart by method: a HEAD is a probe, while failRequest() sends GET and is not counted.
int LoopbackMusicService::probes() const {
    int count = 0;
    for (const auto& request : parts_->server.requests()) {
        count += request.method == "HEAD" ? 1 : 0;
    }
    return count;
}

}  // namespace tunora::app::test
