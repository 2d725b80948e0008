/*
 * Stands in for the music service and builds clients that talk to it. Pages are serialised into a
 * map by request path and then by "ctoken", and a route per path looks them up when a request
 * arrives, so a test can add a page at any time before it is asked for. The configuration carries
 * the fake's origin and the fixed clock into the client, which makes its posted bodies comparable
 * with expectedContext(). The builders nest rows in shelves and shelves in pages, with optional
 * tokens that lead on to another stored page.
 */
#include "client_test_kit.h"

#include "devuduv/helpers/helpers.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "test_data.h"

#include <QUrlQuery>

namespace tunora::devuduv::test {

using namespace Qt::Literals::StringLiterals;
using tunora::test::FakeRoute;
using tunora::test::RecordedRequest;

// The date must agree with the "20240305" in expectedContext(); changing one alone breaks
// comparisons of posted bodies.
QDateTime fixedNow() { return QDateTime(QDate(2024, 3, 5), QTime(12, 0)); }

// --- FakeMusicService ----------------------------------------------------------

void FakeMusicService::answer(const QString& endpoint, const Value& json, const QString& ctoken) {
    const QString path = u"/youtubei/v1/"_s + endpoint;
    // try_emplace leaves a known path's pages alone and reports whether the path is new, so its
    // route is added just once. Adding it again on a later call would put it ahead of a route the
    // test had set with on().
    auto [it, added] = answers_.try_emplace(path);
    // A second answer for the same endpoint and token replaces the first.
    it->second[ctoken] = writeJson(json);
    if (added) {
        FakeRoute route;
        // The handler keeps `this`, so the fake must not move while it serves. The pages are
        // declared before the server and are therefore destroyed after it.
        route.handler = [this](const HttpServerRequest& request, HttpResponder& responder) {
            return respond(request, responder);
        };
        server_.on("POST", path, std::move(route));
    }
}

Task<> FakeMusicService::respond(const HttpServerRequest& request, HttpResponder& responder) const {
    HttpHeaders headers;
    QByteArray body;
    int status = 404;
    if (const auto pages = answers_.find(request.path); pages != answers_.end()) {
        // Full decoding lets a token sent as "T%3D%3D" find the page stored under "T==". A request
        // without "ctoken" gives an empty text, which matches the default key of answer().
        const QString ctoken = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
        if (const auto page = pages->second.find(ctoken); page != pages->second.end()) {
            status = 200;
            headers.add("Content-Type", "application/json; charset=UTF-8");
            body = page->second;
        }
    }
    // An unknown path and an unknown token both arrive here with the initial 404, no headers and
    // an empty body.
    co_await responder.send(status, std::move(headers), std::move(body));
}

FakeRoute& FakeMusicService::on(QByteArray method, QString path, FakeRoute route) {
    return server_.on(std::move(method), std::move(path), std::move(route));
}

QString FakeMusicService::origin() const { return server_.baseUrl().toString(); }

ServiceConfig FakeMusicService::config() const {
    ServiceConfig config;
    config.origin = origin();
    config.apiKey = u"test-key"_s;
    config.clock = &fixedNow;
    return config;
}

std::vector<RecordedRequest> FakeMusicService::requestsTo(const QString& path) const {
    return server_.requestsTo(path);
}

std::vector<Value> FakeMusicService::posted(const QString& endpoint) const {
    std::vector<Value> bodies;
    for (const RecordedRequest& request : server_.requestsTo(u"/youtubei/v1/"_s + endpoint)) {
        bodies.push_back(parseJson(QByteArrayView(request.body)));
    }
    return bodies;
}

// --- ClientTest ----------------------------------------------------------------

void ClientTest::SetUp() { YTClient::lastConnectionErrorTime().setValue(0); }

ClientSettings ClientTest::settings() {
    // The callbacks capture the fixture, so a change to a field reaches clients already made, and
    // no client may call them after the fixture is gone.
    return ClientSettings{.language = [this] { return language; },
                          .location = [this] { return location; },
                          .searchHistory = [this] { return searchHistory; }};
}

std::unique_ptr<DEVuduv> ClientTest::makeClient(QString visitorId, YTClient::IdUpdate onIdUpdate) {
    return makeClient(service.config(), std::move(visitorId), std::move(onIdUpdate));
}

std::unique_ptr<DEVuduv> ClientTest::makeClient(ServiceConfig config, QString visitorId,
                                                YTClient::IdUpdate onIdUpdate) {
    // The language passed here is "en", while expectedContext() has "en-IN": the context takes its
    // language from the settings callbacks.
    return std::make_unique<DEVuduv>(YTConfig(std::move(visitorId), u"en"_s, u"IN"_s), std::move(onIdUpdate),
                                     settings(), std::move(config));
}

// --- Answer builders -----------------------------------------------------------

namespace {

// {"continuations": [{"nextContinuationData": {"continuation": token}}]} merged into `holder`.
void addToken(Map holder, const QString& token) {
    // The map comes by value, yet the callers go on to use their own one with the token in it, so
    // this relies on copies of a Map sharing their entries.
    if (!token.isEmpty()) {
        holder.insert(u"continuations"_s, List{Map{{u"nextContinuationData"_s, Map{{u"continuation"_s, token}}}}});
    }
}

List rowsOf(const QStringList& ids) {
    List rows;
    for (const QString& id : ids) {
        rows.append(listRow(id));
    }
    return rows;
}

}  // namespace

Value listRow(const QString& videoId) {
    // arg() replaces each "%1", so "v1" gives the title "Song v1", the video id and the artwork's
    // name. The id enters the JSON unescaped and must hold no quote or backslash. The artwork
    // matters because handleContents() drops rows without it.
    return parseJson(QStringLiteral(R"({"musicResponsiveListItemRenderer": {
        "flexColumns": [{"musicResponsiveListItemFlexColumnRenderer": {"text": {"runs": [{"text": "Song %1"}]}}}],
        "playlistItemData": {"videoId": "%1"},
        "thumbnail": {"musicThumbnailRenderer": {"thumbnail": {"thumbnails": [{"url": "https://t/%1.jpg"}]}}}}})")
                         .arg(videoId));
}

Value panelRow(const QString& videoId) {
    return parseJson(QStringLiteral(R"({"playlistPanelVideoRenderer": {
        "title": {"runs": [{"text": "Song %1"}]}, "videoId": "%1",
        "thumbnail": {"thumbnails": [{"url": "https://t/%1.jpg"}]}}})")
                         .arg(videoId));
}

Value musicShelf(const QString& title, const QStringList& videoIds, const QString& token) {
    Map shelf{{u"title"_s, Map{{u"runs"_s, List{Map{{u"text"_s, title}}}}}}, {u"contents"_s, rowsOf(videoIds)}};
    addToken(shelf, token);
    return Map{{u"musicShelfRenderer"_s, shelf}};
}

Value singleColumnPage(const List& sections, const QString& token) {
    Map sectionList{{u"contents"_s, sections}};
    addToken(sectionList, token);
    return Map{
        {u"contents"_s,
         Map{{u"singleColumnBrowseResultsRenderer"_s,
              Map{{u"tabs"_s, List{Map{{u"tabRenderer"_s,
                                        Map{{u"content"_s, Map{{u"sectionListRenderer"_s, sectionList}}}}}}}}}}}}};
}

Value sectionListContinuation(const List& sections, const QString& token) {
    Map continued{{u"contents"_s, sections}};
    addToken(continued, token);
    return Map{{u"continuationContents"_s, Map{{u"sectionListContinuation"_s, continued}}}};
}

Value shelfContinuation(const QStringList& videoIds, const QString& token) {
    Map continued{{u"contents"_s, rowsOf(videoIds)}};
    addToken(continued, token);
    return Map{{u"continuationContents"_s, Map{{u"musicShelfContinuation"_s, continued}}}};
}

const Value& expectedContext() {
    static const Value context = json(R"({"client": {"hl": "en-IN", "gl": "IN", "clientName": "WEB_REMIX",
                                          "clientVersion": "1.20240305.01.00"}, "user": {}})");
    return context;
}

Value bodyWithContext(const char* body) {
    Map map = json(body).toMap();
    // Keys keep their order of insertion, so the context lands after the body's own keys.
    map.insert(u"context"_s, expectedContext());
    return map;
}

Value contextThenBody(const char* body) {
    Map map{{u"context"_s, expectedContext()}};
    mergeInto(map, json(body).toMap());
    return map;
}

QStringList videoIds(const Value& items) {
    QStringList ids;
    for (const Value& item : items.toList()) {
        // The "-" keeps the place of an item without an id, so the result has one entry per item.
        ids << item[u"videoId"_s].textOr(u"-"_s);
    }
    return ids;
}

QStringList sectionTitles(const Value& sections) {
    QStringList titles;
    for (const Value& section : sections.toList()) {
        titles << section[u"title"_s].textOr(u"-"_s);
    }
    return titles;
}

}  // namespace tunora::devuduv::test
