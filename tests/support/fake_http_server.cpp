/*
 * Serves scripted HTTP answers, including deliberately slow, cut-off or stalled ones. The
 * constructor makes answer() the server's fallback; the route-building methods end in add(), which
 * stores what answer() later looks up through find(). For each request, answer() records it, lets
 * the front delay or replace the answer, then copies the matching route and streams its body in
 * pieces.
 */
#include "support/fake_http_server.h"

#include "platform/http/byte_range.h"

#include <QFile>

#include <algorithm>

namespace tunora::test {

namespace {
// Upper limit of one body write: 150000 bytes go out as 65536, 65536 and 18928.
constexpr qint64 kPiece = 64 * 1024;
}  // namespace

FakeHttpServer::FakeHttpServer(HttpServer::Options options) : server_(options) {
    // Installed before listen(), so the first request already finds a handler. The lambda holds
    // `this`, so the object must stay at one address.
    server_.setFallback([this](const HttpServerRequest& request, HttpResponder& responder) {
        return answer(request, responder);
    });
    server_.listen();
}

FakeRoute& FakeHttpServer::add(QByteArray method, QString path, bool prefix, FakeRoute route) {
    // The route sits in its own heap block, so the reference given back survives when the vector
    // grows and moves its entries.
    routes_.push_back({std::move(method), std::move(path), prefix,
                       std::make_unique<FakeRoute>(std::move(route))});
    return *routes_.back().route;
}

FakeRoute& FakeHttpServer::on(QByteArray method, QString path, FakeRoute route) {
    return add(std::move(method), std::move(path), false, std::move(route));
}

FakeRoute& FakeHttpServer::onPrefix(QByteArray method, QString prefix, FakeRoute route) {
    return add(std::move(method), std::move(prefix), true, std::move(route));
}

FakeRoute& FakeHttpServer::redirect(QByteArray method, QString path, const QString& location,
                                    int status) {
    FakeRoute route;
    route.status = status;
    route.headers.add("Location", location.toUtf8());
    return on(std::move(method), std::move(path), std::move(route));
}

FakeRoute& FakeHttpServer::serveFile(QString path, const QString& filePath,
                                     QByteArray contentType) {
    FakeRoute route;
    route.headers.add("Content-Type", std::move(contentType));
    // The size is taken once, here, while the file is opened again for each piece; the path is
    // captured by value because the lambda outlives this call.
    route.generated =
        FakeRoute::Generated{QFile(filePath).size(), [filePath](qint64 offset, qint64 length) {
                                 QFile file(filePath);
                                 if (!file.open(QIODevice::ReadOnly) || !file.seek(offset)) {
                                     return QByteArray();
                                 }
                                 return file.read(length);
                             }};
    return on("GET", std::move(path), std::move(route));
}

FakeRoute& FakeHttpServer::serveGenerated(QString path, qint64 size, QByteArray contentType) {
    FakeRoute route;
    route.headers.add("Content-Type", std::move(contentType));
    route.generated = FakeRoute::Generated{size, &FakeHttpServer::pattern};
    return on("GET", std::move(path), std::move(route));
}

QByteArray FakeHttpServer::pattern(qint64 offset, qint64 length) {
    // Period 251 (a prime), so a piece sent at the wrong offset shows.
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        // The value depends on the absolute offset, so pieces join seamlessly: offset 250 with
        // length 3 gives 250, 0, 1.
        out[i] = char((offset + i) % 251);
    }
    return out;
}

std::vector<RecordedRequest> FakeHttpServer::requestsTo(const QString& path) const {
    std::vector<RecordedRequest> out;
    std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(out),
                 [&](const RecordedRequest& r) { return r.path == path; });
    return out;
}

const FakeRoute* FakeHttpServer::find(const QByteArray& method, const QString& path) const {
    // Searched from newest to oldest, so a test can override an earlier route by adding another.
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
        // HEAD accepts a GET route in the same pass, so a newer GET route wins over an older HEAD
        // one.
        const bool methodMatches = it->method.isEmpty() || it->method == method ||
                                   (method == "HEAD" && it->method == "GET");
        const bool pathMatches = it->prefix ? path.startsWith(it->path) : path == it->path;
        if (methodMatches && pathMatches) {
            return it->route.get();
        }
    }
    return nullptr;
}

QCoro::Task<> FakeHttpServer::answer(const HttpServerRequest& request, HttpResponder& responder) {
    // Recorded before the first suspension, so a test sees the request even while its answer is
    // delayed or stalled.
    requests_.push_back({request.method, request.target, request.path, request.rawQuery,
                         request.headers, request.body});
    if (front_) {
        const FrontAnswer front = front_(request);
        if (front.delay.count() > 0) {
            co_await responder.delay(front.delay);
        }
        if (front.instead) {
            co_await front.instead(request, responder);
            co_return;
        }
    }
    // Looked up after the front's delay, so routes added during that delay count.
    const FakeRoute* found = find(request.method, request.path);
    if (!found) {
        HttpHeaders headers{{"Content-Type", "text/plain"}};
        co_await responder.send(404, std::move(headers), QByteArrayLiteral("not found\n"));
        co_return;
    }
    // A copy: the test may change its routes while this answer is running.
    const FakeRoute route = *found;
    if (route.handler) {
        co_await route.handler(request, responder);
        co_return;
    }
    if (route.delay.count() > 0) {
        co_await responder.delay(route.delay);
    }

    // A generated body takes precedence over `body`.
    const qint64 total = route.generated ? route.generated->size : route.body.size();
    HttpHeaders headers = route.headers;
    RangeAnswer plan{route.status, {0, total}};
    // Ranges are considered only for status 200; a route with another status keeps its own status
    // and the whole body.
    if (route.status == 200) {
        plan = answerRange(request, total, headers, route.honourRange);
    }
    std::optional<qint64> length;
    // Without a length, the head makes no promise about the body's size.
    if (!route.chunked) {
        length = plan.range.length();
    }
    co_await responder.start(plan.status, std::move(headers), length);
    // HEAD gets the same status, headers and length as GET, but no body bytes.
    if (request.method == "HEAD") {
        co_await responder.finish();
        co_return;
    }
    // breakAfter takes precedence over stallAfter, and the planned range caps both. For a
    // 1000-byte range, breakAfter 300 gives 300 and breakAfter 5000 gives 1000.
    const qint64 limit =
        qMin(plan.range.length(), route.breakAfter.value_or(route.stallAfter.value_or(total)));
    for (qint64 sent = 0; sent < limit;) {
        const qint64 n = qMin(kPiece, limit - sent);
        // Offsets count from the start of the whole body: for a range starting at 100, the second
        // piece begins at 100 + 65536 = 65636.
        const qint64 offset = plan.range.start + sent;
        QByteArray piece = route.generated ? route.generated->generate(offset, n)
                                           : route.body.sliced(qsizetype(offset), qsizetype(n));
        co_await responder.write(std::move(piece));
        sent += n;
    }
    // Stalls even if the whole range was sent, and is tested before breakAfter, so a route with
    // both set sends breakAfter bytes and then stays silent.
    if (route.stallAfter) {
        co_await responder.untilClosed();
        co_return;
    }
    // A breakAfter that covers the whole range cuts nothing, and the answer finishes normally.
    if (route.breakAfter && limit < plan.range.length()) {
        co_return;  // unfinished: the server closes the connection
    }
    co_await responder.finish();
}

}  // namespace tunora::test
