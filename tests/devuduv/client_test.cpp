// The client core against a fake service: what a request carries, how a
// visitor id is fetched, and how failures are told apart.

#include "client_test_kit.h"
#include "larder/larder.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace tunora::devuduv {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::ClientTest;
using test::json;
using tunora::test::FakeRoute;
using tunora::test::run;

using HeaderList = std::vector<HttpHeaders::Entry>;

// The fields a request carried, without the two the HTTP client adds.
HeaderList sentHeaders(const HttpHeaders& headers) {
    // Keeps the order and any duplicates, so comparing the result with an expected list checks
    // both as well as the values.
    HeaderList sent;
    for (const HttpHeaders::Entry& entry : headers) {
        if (!equalsIgnoringCase(entry.first, "Host") && !equalsIgnoringCase(entry.first, "Content-Length")) {
            sent.push_back(entry);
        }
    }
    return sent;
}

// The complete expected set in the order it is sent. The visitor id has to stay last: the test of
// the home page request takes it off with pop_back to get the set without an id.
HeaderList headerSet(const QString& origin, const QByteArray& visitorId) {
    return {
        {"User-Agent",
         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/105.0.0.0 "
         "Safari/537.36 Edg/105.0.1343.42"},
        {"accept", "*/*"},
        {"accept-encoding", "gzip, deflate"},
        {"content-type", "application/json"},
        {"content-encoding", "gzip"},
        {"Origin", origin.toUtf8()},
        {"cookie", "CONSENT=YES+1"},
        {"Accept-Language", "en"},
        {"X-Goog-Visitor-Id", visitorId},
    };
}

FakeRoute page(int status, QByteArray body, QByteArray contentType = "text/html; charset=utf-8") {
    FakeRoute route;
    route.status = status;
    route.headers.add("Content-Type", std::move(contentType));
    route.body = std::move(body);
    return route;
}

// The first call holds a nested object and has a space before its semicolon, and a second call
// follows on the next line. The id still has to be found in the first one.
const char* const kHomePage =
    R"(<html><script>var a = 1; ytcfg.set({"CLIENT": {"hl": "en"}, "VISITOR_DATA": "CgtWaXNpdG9y"}) ;
ytcfg.set({"LATER": 1});</script></html>)";

TEST_F(ClientTest, APostCarriesTheHeaderSetTheContextAndTheContinuation) {
    const auto client = makeClient();
    service.answer(u"browse"_s, json(R"({"answer": [1, 2.5, "x"]})"), u"T1"_s);

    // The body brings a context of its own to show that the client's replaces it. The last
    // argument is appended to the query as it stands, which is why it begins with an ampersand.
    const Map answer = run(client->sendRequest(u"browse"_s, json(R"({"browseId": "B", "context": "stale"})").toMap(),
                                               u"&ctoken=T1&continuation=T1"_s));
    EXPECT_EQ(Value(answer), json(R"({"answer": [1, 2.5, "x"]})"));

    ASSERT_EQ(service.requests().size(), 1u);
    const auto& request = service.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, u"/youtubei/v1/browse"_s);
    // The fixed parameters come first and the caller's text after them, so the whole query is
    // compared as one string.
    EXPECT_EQ(request.query, "alt=json&key=test-key&ctoken=T1&continuation=T1");
    EXPECT_EQ(sentHeaders(request.headers), headerSet(service.origin(), "VISITOR"));
    EXPECT_EQ(HeaderList(client->headers().begin(), client->headers().end()), headerSet(service.origin(), "VISITOR"));
    // The body's own "context" gives way to the client's, in its place.
    EXPECT_EQ(service.posted(u"browse"_s)[0], json(R"({"browseId": "B", "context": {"client": {
        "hl": "en-IN", "gl": "IN", "clientName": "WEB_REMIX", "clientVersion": "1.20240305.01.00"}, "user": {}}})"));
    EXPECT_EQ(errorStamp(), 0);
}

TEST_F(ClientTest, TheContextTakesTheSettingsAndTheDateWhenBuilt) {
    ServiceConfig config = service.config();
    // The date goes into the client version as year, month and day without separators: 9 January
    // 2025 gives 1.20250109.01.00, with the zeros kept.
    config.clock = [] { return QDateTime(QDate(2025, 1, 9), QTime(23, 59)); };
    const auto client = makeClient(config);
    // Changed after the client was made. The context was built from the earlier values and must
    // not follow the settings until refreshContext is called.
    language = u"hi"_s;
    location = u"US"_s;
    const Value built = json(R"({"context": {"client": {"hl": "en-IN", "gl": "IN", "clientName": "WEB_REMIX",
                                 "clientVersion": "1.20250109.01.00"}, "user": {}}})");
    EXPECT_EQ(Value(client->context()), built);

    client->refreshContext();
    EXPECT_EQ(Value(client->context()), json(R"({"context": {"client": {"hl": "hi", "gl": "US",
        "clientName": "WEB_REMIX", "clientVersion": "1.20250109.01.00"}, "user": {}}})"));
}

TEST_F(ClientTest, AVisitorIdIsFetchedStoredAndSentWhenNoneIsKnown) {
    QStringList told;
    // The empty id makes the first request fetch the home page before its POST. The callback
    // stands for whoever stores the id, and told records each time it is called.
    const auto client = makeClient(u""_s, [&](const QString& id) { told << id; });
    service.on("GET", u"/"_s, page(200, kHomePage));
    service.answer(u"next"_s, json(R"({"ok": true})"));

    EXPECT_EQ(Value(run(client->sendRequest(u"next"_s, Map()))), json(R"({"ok": true})"));
    // The order counts: the home page comes first, because the POST that waits for it has to carry
    // the id found there.
    ASSERT_EQ(service.requests().size(), 2u);
    const auto& home = service.requests()[0];
    EXPECT_EQ(home.method, "GET");
    EXPECT_EQ(home.path, u"/"_s);
    HeaderList withoutId = headerSet(service.origin(), "");
    // While no id is known, the header is left out of the home page request altogether instead of
    // being sent empty.
    withoutId.pop_back();
    EXPECT_EQ(sentHeaders(home.headers), withoutId);
    EXPECT_EQ(service.requests()[1].headers.value("X-Goog-Visitor-Id"), "CgtWaXNpdG9y");

    EXPECT_EQ(told, QStringList{u"CgtWaXNpdG9y"_s});
    EXPECT_EQ(client->config().visitorData(), u"CgtWaXNpdG9y"_s);
    EXPECT_EQ(HeaderList(client->headers().begin(), client->headers().end()),
              headerSet(service.origin(), "CgtWaXNpdG9y"));

    // Known now: the next request goes straight out, and so does the first of
    // a client made with the id it was told, as at the next start.
    run(client->sendRequest(u"next"_s, Map()));
    const auto restarted = makeClient(told.at(0));
    run(restarted->sendRequest(u"next"_s, Map()));
    // Four in all: the home page and the first POST, the second POST of the same client, and the
    // one POST of the restarted client. The check on index 3 below needs this count.
    ASSERT_EQ(service.requests().size(), 4u);
    for (const auto& r : service.requests())
        std::cerr << "REQ [" << QUrl::toPercentEncoding(r.path).toStdString() << "] raw\n";
    EXPECT_EQ(service.requestsTo(u"/"_s).size(), 1u);
    EXPECT_EQ(service.requests()[3].headers.value("X-Goog-Visitor-Id"), "CgtWaXNpdG9y");
    EXPECT_EQ(told.size(), 1);
}

// The rule every keeper of the visitor id asks (the client, start-up, a
// restore): what a header carries as it is and what reads back the same.
TEST(VisitorIdRule, TakesVisibleAsciiOfAHeadersLength) {
    struct Case {
        const char* name;
        QString id;
        bool fit;
    };
    // The rejected characters include both neighbours of visible ASCII, the space at 0x20 and DEL
    // at 0x7F. The empty id is fit because it means that none is known. The longest length is
    // itself still allowed. The _s literal carries its length, so the NUL case really holds the
    // character and what follows it.
    const Case cases[] = {
        {"the service's kind", u"CgtWaXNpdG9yKPm0vZsGMgoKAlVTEgQaACBi"_s, true},
        {"with percent escapes", u"CgtWaXNpdG9y%3D%3D"_s, true},
        {"none known", u""_s, true},
        {"at the longest", QString(YTClient::kMaxVisitorIdLength, u'a'), true},
        {"one longer", QString(YTClient::kMaxVisitorIdLength + 1, u'a'), false},
        {"a line break", u"a\r\nX-Evil: 1"_s, false},
        {"a NUL", QString(u"ab\0c"_s), false},
        {"a control character", u"a\x01b"_s, false},
        {"a tab", u"a\tb"_s, false},
        {"DEL", u"a\x7f"_s, false},
        {"a space", u"a b"_s, false},
        {"a trailing space", u"ab "_s, false},
        {"outside ASCII", u"Caf\u00e9"_s, false},
        {"a line separator", u"a\u2028b"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the reason an id is unfit, or no value if it is fit, so the reason is printed when
        // a case goes the wrong way.
        const std::optional<QString> fault = YTClient::visitorIdFault(c.id);
        EXPECT_EQ(!fault.has_value(), c.fit) << fault.value_or(QString()).toStdString();
    }
}

// A client made with an id no header can carry (a stored one, restored
// from a backup made elsewhere) is one without an id: it asks for a new
// one and its requests go out, rather than every request failing for want
// of a header set and a context.
TEST_F(ClientTest, AConfiguredIdThatBreaksTheRuleIsAskedForAnew) {
    for (const QString& unfit : {u"a\r\nX-Evil: 1"_s, u"a\x01b"_s, u"Caf\u00e9"_s}) {
        SCOPED_TRACE(unfit.toStdString());
        // The server is shared by the rounds, so its record is cleared to let the counts below
        // start from zero each time.
        service.server().clearRequests();
        service.on("GET", u"/"_s, page(200, kHomePage));
        service.answer(u"search"_s, json(R"({"ok": 1})"));
        QStringList told;
        // Must come before the client, since the unfit id is noticed while the client is being
        // made and the line is logged then.
        test::LogCapture log("devuduv");
        const auto client = makeClient(unfit, [&](const QString& id) { told << id; });
        // Checked before any request: the unfit id is already dropped at construction, and the
        // fetch below is the ordinary one for a client without an id.
        EXPECT_EQ(client->config().visitorData(), u""_s);
        EXPECT_FALSE(Value(client->context()).toMap().isEmpty()) << "the context was built";
        EXPECT_EQ(Value(run(client->sendRequest(u"search"_s, Map()))), json(R"({"ok": 1})"));
        EXPECT_EQ(service.requestsTo(u"/"_s).size(), 1u);
        const auto posts = service.requestsTo(u"/youtubei/v1/search"_s);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].headers.value("X-Goog-Visitor-Id"), "CgtWaXNpdG9y");
        EXPECT_EQ(told, QStringList{u"CgtWaXNpdG9y"_s});
        ASSERT_FALSE(log.messages().isEmpty());
        EXPECT_TRUE(log.messages()[0].startsWith(u"The visitor id the client was given"_s))
            << log.messages()[0].toStdString();
        // A quoted id would bring its own line break into the log. This can fail in the first
        // round alone, as the other two ids hold no line break.
        EXPECT_FALSE(log.messages()[0].contains(u'\n')) << "the id is not quoted";
    }
}

TEST_F(ClientTest, AHomePageWithoutAUsableBlockLeavesTheIdEmpty) {
    struct Case {
        const char* name;
        FakeRoute home;
        bool posted;  // false: the request failed before its POST
    };
    // Two outcomes. If no block or no VISITOR_DATA is found, the request goes on with an empty id;
    // a block over two lines counts as not found. If a block is found but cannot be used, the
    // request fails before its POST. In the last case the raw string keeps the backslashes, so
    // they are JSON escapes that become a real line break when the block is decoded.
    const Case cases[] = {
        {"no block", page(200, "<html>ytcfg.get('x');</html>"), true},
        {"block broken over lines", page(200, "ytcfg.set({\"VISITOR_DATA\":\n\"CgtWaXNpdG9y\"});"), true},
        {"block without VISITOR_DATA", page(200, R"(ytcfg.set({"OTHER": "x"});)"), true},
        {"block that is not JSON", page(200, R"(ytcfg.set({VISITOR_DATA: 'x'});)"), false},
        {"VISITOR_DATA that is not text", page(200, R"(ytcfg.set({"VISITOR_DATA": 12});)"), false},
        // Sent as a header, it would split the request.
        {"VISITOR_DATA with a line break", page(200, R"(ytcfg.set({"VISITOR_DATA": "a\r\nX-Evil: 1"});)"), false},
    };
    service.answer(u"search"_s, json(R"({"ok": 1})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.server().clearRequests();
        // The stamp is static, shared by all clients, so a failed case would otherwise show up in
        // the next one.
        YTClient::lastConnectionErrorTime().setValue(0);
        service.on("GET", u"/"_s, c.home);
        int told = 0;
        const auto client = makeClient(u""_s, [&](const QString&) { ++told; });
        test::LogCapture log("devuduv");

        const Map answer = run(client->sendRequest(u"search"_s, Map()));
        EXPECT_EQ(told, 0);
        EXPECT_EQ(client->config().visitorData(), u""_s);
        EXPECT_EQ(service.requestsTo(u"/"_s).size(), 1u);
        const auto posts = service.requestsTo(u"/youtubei/v1/search"_s);
        if (c.posted) {
            EXPECT_EQ(Value(answer), json(R"({"ok": 1})"));
            ASSERT_EQ(posts.size(), 1u);
            // Compares the list of values, which shows that the header was sent exactly once and
            // empty, not left out.
            EXPECT_EQ(posts[0].headers.values("X-Goog-Visitor-Id"), QList<QByteArray>{""});
            EXPECT_EQ(errorStamp(), 0);
            EXPECT_TRUE(log.messages().isEmpty());
        } else {
            EXPECT_EQ(answer, Map());
            EXPECT_TRUE(posts.empty());
            // The stamp is the time of the kit's fixed clock, so it can be compared exactly.
            EXPECT_EQ(errorStamp(), test::fixedNow().toMSecsSinceEpoch());
            ASSERT_EQ(log.messages().size(), 1);
            EXPECT_TRUE(log.messages()[0].startsWith(u"Exception in YTClient::sendRequest: FormatException: "_s))
                << log.messages()[0].toStdString();
        }
    }
}

TEST_F(ClientTest, ErrorStatusesGiveAnEmptyMapAndOutrightFailuresAlsoStamp) {
    // Announces 1000 bytes and stops after 10, so the answer begins but never completes, and the
    // client's own time-out of 200 ms has to end it.
    FakeRoute stalled = page(200, QByteArray(1000, ' '), "application/json");
    stalled.stallAfter = 10;
    struct Case {
        const char* name;
        FakeRoute route;
        bool stamps;
    };
    // An error status is an answer: it gives an empty map without a log line or a stamp, even
    // though its body is readable JSON. A 200 whose body is not a JSON object counts as a failure,
    // and so does [{}], which is valid JSON but a list.
    const Case cases[] = {
        {"404", page(404, R"({"error": 404})", "application/json"), false},
        {"500", page(500, R"({"error": 500})", "application/json"), false},
        {"an answer that is not JSON", page(200, "<html>busy</html>"), true},
        {"a JSON array", page(200, "[{}]", "application/json"), true},
        {"a transfer that stalls", stalled, true},
    };
    ServiceConfig config = service.config();
    config.timeout = 200ms;
    const auto client = makeClient(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YTClient::lastConnectionErrorTime().setValue(0);
        service.on("POST", u"/youtubei/v1/browse"_s, c.route);
        test::LogCapture log("devuduv");

        EXPECT_EQ(run(client->sendRequest(u"browse"_s, Map())), Map());
        EXPECT_EQ(errorStamp(), c.stamps ? test::fixedNow().toMSecsSinceEpoch() : 0);
        ASSERT_EQ(log.messages().size(), c.stamps ? 1 : 0);
        if (c.stamps) {
            EXPECT_TRUE(log.messages()[0].startsWith(u"Exception in YTClient::sendRequest: "_s));
        }
    }
}

TEST_F(ClientTest, ARefusedConnectionFailsEveryRequestOutright) {
    ServiceConfig config = service.config();
    {
        // Lives just long enough to give an address; after the closing brace nothing listens
        // there, and connections are refused.
        tunora::test::FakeHttpServer gone;
        config.origin = gone.baseUrl().toString();
    }
    const auto client = makeClient(config);
    test::LogCapture log("devuduv");

    EXPECT_EQ(run(client->sendRequest(u"browse"_s, Map())), Map());
    EXPECT_EQ(errorStamp(), test::fixedNow().toMSecsSinceEpoch());

    // Cleared so that the stamp checked below can come from the GET alone, not from the POST
    // before it.
    YTClient::lastConnectionErrorTime().setValue(0);
    const HttpResponse response = run(client->sendGetRequest(config.origin + u"/x"_s, client->headers()));
    // No server answered, so this status is made by the client: a failed GET is reported as an
    // empty 503 response instead of an exception.
    EXPECT_EQ(response.status, 503);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_TRUE(response.headers.isEmpty());
    EXPECT_EQ(errorStamp(), test::fixedNow().toMSecsSinceEpoch());

    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_TRUE(log.messages()[0].startsWith(u"Exception in YTClient::sendRequest: "_s));
    EXPECT_TRUE(log.messages()[1].startsWith(u"Exception in YTClient::sendGetRequest: "_s));
    // The host, never the key in the query.
    EXPECT_FALSE(log.messages()[0].contains(u"test-key"_s));
}

TEST_F(ClientTest, AGetGivesTheAnswerWhateverItsStatus) {
    const auto client = makeClient();
    service.on("GET", u"/missing"_s, page(404, "gone"));
    const HttpResponse response =
        run(client->sendGetRequest(service.origin() + u"/missing?a=1"_s, HttpHeaders{{"X-One", "1"}}));
    // A GET hands over the status and body as they came, where sendRequest would turn a 404 into
    // an empty map. It also sends the headers it was given and does not add the client's own set.
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "gone");
    EXPECT_EQ(errorStamp(), 0);
    EXPECT_EQ(sentHeaders(service.requests()[0].headers), (HeaderList{{"X-One", "1"}}));
    EXPECT_EQ(service.requests()[0].query, "a=1");
}

TEST_F(ClientTest, FailuresOfTheCallbackAndOfTheContextAreLoggedNotThrown) {
    service.on("GET", u"/"_s, page(200, kHomePage));
    service.answer(u"next"_s, json("{}"));
    test::LogCapture log("devuduv");
    // The callback fails after the id was found. The error is logged under onIdUpdate, and the id
    // is used all the same, so the request goes out with it.
    const auto client = makeClient(u""_s, [](const QString&) { throw ProgramError(u"full"_s); });
    run(client->sendRequest(u"next"_s, Map()));
    EXPECT_EQ(service.requestsTo(u"/youtubei/v1/next"_s).at(0).headers.value("X-Goog-Visitor-Id"), "CgtWaXNpdG9y");
    EXPECT_EQ(log.messages(), QStringList{u"Exception in YTClient::onIdUpdate: full"_s});

    // Without the settings the context cannot be built; the headers still are.
    const auto unreadable = []() -> QString { throw Error(u"the settings are not open"_s); };
    const auto withoutSettings = std::make_unique<DEVuduv>(
        YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), nullptr,
        ClientSettings{.language = unreadable, .location = {}, .searchHistory = {}}, service.config());
    EXPECT_TRUE(withoutSettings->context().isEmpty());
    EXPECT_EQ(withoutSettings->headers().value("X-Goog-Visitor-Id"), "VISITOR");
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_EQ(log.messages()[1], u"Exception in YTClient::init: the settings are not open"_s);
    // Refreshed, the context stays as it was.
    EXPECT_THROW(withoutSettings->refreshContext(), Error);
    EXPECT_TRUE(withoutSettings->context().isEmpty());
}

TEST_F(ClientTest, SettingsLeftEmptyReadAsNothingStored) {
    // ClientSettings{} holds empty functions, which must not be called. Language and region fall
    // back to en-IN and IN, and without a search history an empty query suggests nothing.
    const auto client = std::make_unique<DEVuduv>(YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), nullptr, ClientSettings{},
                                                  service.config());
    EXPECT_EQ(Value(client->context()), json(R"({"context": {"client": {"hl": "en-IN", "gl": "IN",
        "clientName": "WEB_REMIX", "clientVersion": "1.20240305.01.00"}, "user": {}}})"));
    EXPECT_EQ(run(client->getSearchSuggestions(u""_s)), List());
}

TEST_F(ClientTest, AProgramErrorIsNoFailedRequest) {
    // An origin that cannot be sent as a header is a fault of the client's
    // configuration: the request that rebuilds the headers fails with it
    // instead of answering empty.
    ServiceConfig config = service.config();
    config.origin += u"/\n"_s;
    // The empty id matters: it makes the request fetch the home page and then rebuild the headers,
    // and that rebuild is the step that fails.
    const auto client = makeClient(config, u""_s);
    YTClient::lastConnectionErrorTime().setValue(0);
    test::LogCapture log("devuduv");
    // Network and format failures are turned into an empty map, but a ProgramError passes through
    // sendRequest, without the stamp or the log line of a failed request.
    EXPECT_THROW(run(client->sendRequest(u"browse"_s, Map())), ProgramError);
    // Only the home page was asked for (at "/%0A", the fake's own address).
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].method, "GET");
    EXPECT_EQ(errorStamp(), 0);
    for (const QString& line : log.messages()) {
        EXPECT_FALSE(line.startsWith(u"Exception in YTClient::sendRequest"_s)) << line.toStdString();
    }
}

TEST_F(ClientTest, ARequestStillRunningWhenTheClientGoesEndsEmptyAndUntold) {
    FakeRoute stalled = page(200, QByteArray(1000, ' '), "application/json");
    stalled.stallAfter = 10;
    service.on("POST", u"/youtubei/v1/browse"_s, stalled);
    service.on("GET", u"/"_s, stalled);
    service.on("GET", u"/slow"_s, stalled);
    service.on("GET", u"/api/stats/watchtime"_s, stalled);
    test::LogCapture log("devuduv");

    // These wrappers capture nothing and take the task by value, so the coroutine owns it. The
    // result goes out through a reference, so the optional has to outlive the coroutine.
    auto keepMap = [](Task<Map> task, std::optional<Map>& out) -> Task<> { out = co_await std::move(task); };
    auto keepResponse = [](Task<HttpResponse> task, std::optional<HttpResponse>& out) -> Task<> {
        out = co_await std::move(task);
    };
    std::optional<Map> posted, postedBeforeAnId;
    std::optional<HttpResponse> got, pinged;
    // Declared after the optionals and so destroyed before them, which keeps the references held
    // by the coroutines valid.
    std::vector<Task<>> tasks;
    {
        auto client = makeClient();
        auto withoutId = makeClient(u""_s);
        tasks.push_back(keepMap(client->sendRequest(u"browse"_s, Map()), posted));
        tasks.push_back(keepMap(withoutId->sendRequest(u"browse"_s, Map()), postedBeforeAnId));
        tasks.push_back(keepResponse(client->sendGetRequest(service.origin() + u"/slow"_s, {}), got));
        tasks.push_back(keepResponse(client->addPlayingStats(u"id"_s, 1s), pinged));
        // Waits until all four have reached the server: the POST, the home page for the client
        // without an id, and the two GETs. The clients are then destroyed at the closing brace
        // with every request half answered.
        ASSERT_TRUE(tunora::test::runUntil([&] { return service.requests().size() == 4; }));
    }
    // The clients are gone by now, yet each task still has to finish with its empty result instead
    // of hanging.
    ASSERT_TRUE(tunora::test::runUntil([&] { return posted && postedBeforeAnId && got && pinged; }));
    EXPECT_EQ(*posted, Map());
    EXPECT_EQ(*postedBeforeAnId, Map());
    EXPECT_EQ(got->status, 503);
    EXPECT_EQ(pinged->status, 503);
    // Only the one home page was asked for: the id was never waited on further.
    EXPECT_EQ(service.requestsTo(u"/youtubei/v1/browse"_s).size(), 1u);
    // A request given up because its client went away is no connection failure, so it leaves
    // neither a stamp nor a log line.
    EXPECT_EQ(errorStamp(), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The program's settings are the store's boxes, read at each call: made
// before the boxes open, they read them once they are.
TEST(ClientSettingsOfTheStore, ReadTheBoxesOpenWhenAsked) {
    tunora::test::TempDir dir;
    larder::Larder().init(dir.path());
    // Made while the boxes are still closed. The functions look a box up at each call, so they
    // throw now and work later without being made again.
    const ClientSettings settings = ClientSettings::fromLarder();
    EXPECT_THROW(settings.language(), larder::LarderError);
    EXPECT_THROW(settings.searchHistory(), larder::LarderError);

    const auto box = run(larder::Larder().openBox(u"SETTINGS"_s));
    const auto history = run(larder::Larder().openBox(u"SEARCH_HISTORY"_s));
    // The boxes are open but empty, so these are the fallback values for missing keys.
    EXPECT_EQ(settings.language(), u"en-IN"_s);
    EXPECT_EQ(settings.location(), u"IN"_s);
    EXPECT_EQ(settings.searchHistory(), QStringList());

    run(box->put(u"LANGUAGE"_s, u"hi"_s));
    // A number where a text belongs. It is treated like a missing value, so the location still
    // reads IN below.
    run(box->put(u"LOCATION"_s, 7));
    // Text keys read in their order, not in the order written; only texts are queries.
    run(history->put(u"q2"_s, u"Daft Punk"_s));
    run(history->put(u"q1"_s, u"DAFT PUNK live"_s));
    run(history->put(u"q0"_s, 12));
    run(history->put(u"q3"_s, u"Queen"_s));
    EXPECT_EQ(settings.language(), u"hi"_s);
    EXPECT_EQ(settings.location(), u"IN"_s);
    // Read by key, q0 to q3: q0 holds the number 12 and is dropped, then q1, q2 and q3 follow,
    // although q2 was written first.
    EXPECT_EQ(settings.searchHistory(), (QStringList{u"DAFT PUNK live"_s, u"Daft Punk"_s, u"Queen"_s}));

    // The store is reached through larder::Larder() and not owned by this test, so the boxes are
    // closed here, before the temporary directory goes out of scope.
    run(box->close());
    run(history->close());
}

}  // namespace
}  // namespace tunora::devuduv
