#pragma once

// FakeHttpServer: canned HTTP answers on 127.0.0.1 for tests, built on
// HttpServer. Routes match a method and an exact path or a path prefix (the
// latest route added wins; an empty method matches any, and HEAD uses a GET
// route); anything else is 404. Every request is recorded.
//
// A route can also misbehave on purpose: answer late, cut its body after N
// bytes (the connection closes while Content-Length promises more), stall
// after N bytes (the connection stays open and silent), or ignore Range.
//
// A front, when set, sees every request before the routes and may answer in
// their place: a program that switches faults on and off while it runs (the
// demo's services) puts its switches there.

#include "platform/http/http_server.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // as received
    QString path;       // decoded
    QByteArray query;   // raw, after '?'
    HttpHeaders headers;
    QByteArray body;
};

struct FakeRoute {
    // Every member has an initializer, so designated initializers may name any few.
    int status = 200;
    HttpHeaders headers{};
    QByteArray body{};
    // A body generated on demand instead of `body`: `size` bytes, each piece
    // made by generate(offset, length). For bodies too big to hold.
    struct Generated {
        qint64 size = 0;
        std::function<QByteArray(qint64 offset, qint64 length)> generate{};
    };
    std::optional<Generated> generated{};

    std::chrono::milliseconds delay{0};  // before the head is sent
    std::optional<qint64> breakAfter{};  // send this many body bytes, then close
    std::optional<qint64> stallAfter{};  // send this many body bytes, then nothing
    bool honourRange = true;             // false: always 200 with the whole body
    bool chunked = false;                // chunked framing instead of Content-Length

    // Answers instead of all of the above (the request is still recorded).
    HttpHandler handler{};
};

class FakeHttpServer {
  public:
    explicit FakeHttpServer(HttpServer::Options options = {});

    QUrl baseUrl() const { return server_.baseUrl(); }
    // baseUrl() + pathAndQuery ("/watch?v=x").
    QUrl url(const QString& pathAndQuery) const { return server_.url(pathAndQuery); }

    // Adds a route and gives it back for tuning; the reference stays valid
    // for the server's life.
    FakeRoute& on(QByteArray method, QString path, FakeRoute route = {});
    FakeRoute& onPrefix(QByteArray method, QString prefix, FakeRoute route = {});
    FakeRoute& redirect(QByteArray method, QString path, const QString& location, int status = 302);
    // A file or a generated body of `size` bytes (see pattern()), answered by
    // ranges.
    FakeRoute& serveFile(QString path, const QString& filePath,
                         QByteArray contentType = "application/octet-stream");
    FakeRoute& serveGenerated(QString path, qint64 size,
                              QByteArray contentType = "application/octet-stream");

    // The bytes of serveGenerated()'s body at [offset, offset + length).
    static QByteArray pattern(qint64 offset, qint64 length);

    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::vector<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { requests_.clear(); }

    // Called for every request once it is recorded: the answer waits
    // `delay`, then a handler it gives back answers instead of the routes (an
    // empty one leaves the answer to them).
    struct FrontAnswer {
        std::chrono::milliseconds delay{0};
        HttpHandler instead{};
    };
    using Front = std::function<FrontAnswer(const HttpServerRequest&)>;
    void setFront(Front front) { front_ = std::move(front); }

    HttpServer& server() { return server_; }
    const HttpServer& server() const { return server_; }

  private:
    struct Entry {
        QByteArray method;
        QString path;
        bool prefix;
        std::unique_ptr<FakeRoute> route;
    };

    FakeRoute& add(QByteArray method, QString path, bool prefix, FakeRoute route);
    const FakeRoute* find(const QByteArray& method, const QString& path) const;
    QCoro::Task<> answer(const HttpServerRequest& request, HttpResponder& responder);

    std::vector<Entry> routes_;
    std::vector<RecordedRequest> requests_;
    Front front_;
    HttpServer server_;  // last: its connections close before the routes go
};

}  // namespace tunora::test
