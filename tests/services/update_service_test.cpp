// The update check against a loopback release feed: the versions a feed may
// publish, feeds that answer another status, refuse, stall, trickle or send
// huge or hostile bodies, and a build without a feed address.
#include "services/update/update_service.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::services {
namespace {

using Outcome = UpdateCheck::Outcome;

// Both the route on the loopback server and the address handed to the service are built from this
// path, so a request that reaches the server also finds its route.
const QString kFeed = u"/desktop_update.json"_s;

// Answers with `body` and a JSON content type whatever the body holds, so the rows with HTML or an
// empty body differ from the good ones in their bytes alone.
test::FakeRoute feed(QByteArray body, int status = 200) {
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    return test::FakeRoute{.status = status, .headers = headers, .body = std::move(body)};
}

// GoogleTest makes a new fixture object for each test, so `server` starts with no routes and an
// empty request list, and the request counts below cover one test only.
class UpdateServiceTest : public testing::Test {
  protected:
    // Runs one whole check with a service of its own, which stays alive until test::run returns.
    // The 30 s given to the loop is longer than any deadline passed here, so a slow feed is ended
    // by the service's deadline and not by the test's wait.
    UpdateCheck check(const QString& running = u"1.0.0"_s,
                      std::chrono::milliseconds deadline = 10s) {
        UpdateService service({.feed = server.url(kFeed),
                               .downloadPage = QUrl(u"https://example.invalid/download"_s),
                               .runningVersion = running,
                               .deadline = deadline});
        return test::run(service.check(), 30s);
    }
    test::FakeHttpServer server;
};

// One row of the table: the running version, what the feed answers, and what the check must
// report, log and request.
struct FeedCase {
    const char* name;
    const char* running;
    QByteArray body;
    int status;
    Outcome outcome;
    // Compared only when the outcome is Newer; the other rows leave it empty.
    const char* version;  // the update's, with Newer
    // Failing and logging are separate expectations: the 404 row fails without a line, while the
    // rows whose body can't be read fail with one.
    bool logged;
    // Whether the feed is asked at all.
    bool asks = true;
};

class UpdateFeeds : public UpdateServiceTest, public testing::WithParamInterface<FeedCase> {};

TEST_P(UpdateFeeds, ReadTheVersionTheFeedPublishes) {
    const FeedCase& row = GetParam();
    // The route is set even for the row that must not ask, so an empty request list there shows
    // that the service held back.
    server.on("GET", kFeed, feed(row.body, row.status));
    // Created before the check runs, so that it is listening when the lines are written.
    test::LogCapture log("UpdateService");
    const UpdateCheck result = check(QString::fromUtf8(row.running));
    EXPECT_EQ(result.outcome, row.outcome) << result.error.toStdString();
    if (row.outcome == Outcome::Newer) {
        // ASSERT rather than EXPECT: the lines below dereference the optional, and the test has to
        // stop here if it is empty.
        ASSERT_TRUE(result.update);
        EXPECT_EQ(result.update->version, QString::fromUtf8(row.version));
        EXPECT_EQ(result.update->message,
                  u"A new version of Tunora Music is available. Please update to continue."_s);
        EXPECT_EQ(result.update->url, QUrl(u"https://example.invalid/download"_s));
    } else {
        EXPECT_FALSE(result.update);
    }
    EXPECT_EQ(!log.messages().isEmpty(), row.logged) << log.messages().join(u"\n"_s).toStdString();
    for (const QString& line : log.messages()) {
        EXPECT_TRUE(line.startsWith(u"Error checking for update: "_s)) << line.toStdString();
    }
    // Exactly one request, so a failed check that tried again would show up here. ASSERT also
    // guards the [0] below.
    ASSERT_EQ(server.requests().size(), row.asks ? 1u : 0u);
    if (row.asks) {
        EXPECT_EQ(server.requests()[0].method, "GET");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFeeds,
    testing::Values(
        FeedCase{"TwoParts", "1.0.0", R"({"version": "1.2"})", 200, Outcome::Newer, "1.2.0", false},
        FeedCase{"ANumber", "1.0.0", R"({"version": 2})", 200, Outcome::Newer, "2.0.0", false},
        FeedCase{"ADecimal", "1.0.0", R"({"version": 1.5})", 200, Outcome::Newer, "1.5.0", false},
        FeedCase{"Full", "1.0.0", R"({"version": "1.0.1", "notes": "x"})", 200, Outcome::Newer,
                 "1.0.1", false},
        FeedCase{"ReleaseAfterItsCandidate", "1.0.0-rc.1", R"({"version": "1.0.0"})", 200,
                 Outcome::Newer, "1.0.0", false},
        FeedCase{"CandidateBeforeTheRelease", "1.0.0", R"({"version": "1.0.0-rc.1"})", 200,
                 Outcome::Latest, "", false},
        FeedCase{"Absent", "1.0.0", R"({"name": "Tunora"})", 200, Outcome::Latest, "", false},
        FeedCase{"Null", "1.0.0", R"({"version": null})", 200, Outcome::Latest, "", false},
        FeedCase{"Same", "1.2.0", R"({"version": "1.2.0"})", 200, Outcome::Latest, "", false},
        FeedCase{"Older", "1.2.0", R"({"version": "1.1.0"})", 200, Outcome::Latest, "", false},
        FeedCase{"FourParts", "1.0.0", R"({"version": "1.2.3.4"})", 200, Outcome::Latest, "",
                 false},
        FeedCase{"NotFound", "1.0.0", R"({"version": "9.0.0"})", 404, Outcome::Failed, "", false},
        FeedCase{"NotAnObject", "1.0.0", R"(["1.2.0"])", 200, Outcome::Failed, "", true},
        FeedCase{"NotJson", "1.0.0", "<html>version 9</html>", 200, Outcome::Failed, "", true},
        FeedCase{"EmptyBody", "1.0.0", "", 200, Outcome::Failed, "", true},
        FeedCase{"VersionAMap", "1.0.0", R"({"version": {"major": 2}})", 200, Outcome::Failed, "",
                 true},
        FeedCase{"VersionNotAVersion", "1.0.0", R"({"version": "two"})", 200, Outcome::Failed, "",
                 true},
        FeedCase{"HostileText", "1.0.0", R"({"version": "<b>9</b>\n\u0000"})", 200, Outcome::Failed,
                 "", true},
        // Markup or junk is no version, however many dots it has: the
        // check failed, it did not find this one the latest.
        FeedCase{"HostileTextOfManyParts", "1.0.0",
                 R"({"version": "<img src=http://127.0.0.1:9/x.png>"})", 200, Outcome::Failed, "",
                 true},
        FeedCase{"MarkupAroundAVersion", "1.0.0",
                 R"({"version": "<html><body>v1.2.3.4</body></html>"})", 200, Outcome::Failed, "",
                 true},
        FeedCase{"ThreeWordsOfJunk", "1.0.0", R"({"version": "not.a.version"})", 200,
                 Outcome::Failed, "", true},
        FeedCase{"FourPartsOneOfThemJunk", "1.0.0", R"({"version": "1.2.3.x"})", 200,
                 Outcome::Failed, "", true},
        FeedCase{"AnEmptyPart", "1.0.0", R"({"version": "1..2.3"})", 200, Outcome::Failed, "",
                 true},
        FeedCase{"FiveNumbers", "1.0.0", R"({"version": "2.0.0.0.1"})", 200, Outcome::Latest, "",
                 false},
        FeedCase{"RunningVersionUnreadable", "1.0", R"({"version": "2.0.0"})", 200, Outcome::Failed,
                 "", true, false}),
    [](const testing::TestParamInfo<FeedCase>& row) { return std::string(row.param.name); });

// A feed's version is outside text of up to 64 KiB: what the log gets of
// it is one line, escaped, cut.
TEST_F(UpdateServiceTest, AnUnreadableVersionReachesTheLogAsOneShortLine) {
    // The doubled backslashes put JSON escapes into the body, which become real line breaks once
    // parsed. 60000 bytes of filler keep the body under the 65536-byte cap, so the check fails on
    // the version and not on the size.
    const QByteArray junk = "<script>\\nalert(1)\\r\\n" + QByteArray(60000, 'x');
    server.on("GET", kFeed, feed(R"({"version": ")" + junk + R"("})"));
    test::LogCapture log("UpdateService");
    const UpdateCheck result = check();
    EXPECT_EQ(result.outcome, Outcome::Failed);
    ASSERT_EQ(log.messages().size(), 1);
    const QString line = log.messages()[0];
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_FALSE(line.contains(u'\r'));
    // Expects a backslash followed by an n, two characters, where the parsed version had a line
    // break.
    EXPECT_TRUE(line.contains(u"<script>\\nalert(1)"_s)) << line.toStdString();
    EXPECT_LT(line.size(), 1000);
}

// checkForUpdate() gives an empty optional both when the running version is the latest and when
// the check failed. One service meets three answers in turn: "1.2" is newer than 1.0.0, "0.9" is
// older, and status 500 is a failure.
TEST_F(UpdateServiceTest, CheckForUpdateGivesTheUpdateOnlyWhenThereIsOne) {
    server.on("GET", kFeed, feed(R"({"version": "1.2"})"));
    UpdateService service(
        {.feed = server.url(kFeed), .downloadPage = {}, .runningVersion = u"1.0.0"_s});
    const std::optional<UpdateInfo> update = test::run(service.checkForUpdate());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->version, u"1.2.0"_s);
    server.on("GET", kFeed, feed(R"({"version": "0.9"})"));
    EXPECT_FALSE(test::run(service.checkForUpdate()));
    server.on("GET", kFeed, feed("", 500));
    EXPECT_FALSE(test::run(service.checkForUpdate()));
}

TEST_F(UpdateServiceTest, AStalledFeedEndsAtTheDeadline) {
    // The head comes, then two bytes of the body and nothing more; and a
    // head that never comes.
    test::FakeRoute stalled = feed(R"({"version": "2.0.0"})");
    // Two of the body's 20 bytes arrive, so the client has a status and a started body but never
    // the end.
    stalled.stallAfter = 2;
    server.on("GET", kFeed, stalled);
    test::LogCapture log("UpdateService");
    UpdateCheck result = check(u"1.0.0"_s, 300ms);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    // The outcome alone would not do: a cut-off body could also fail as bad JSON. The text shows
    // that the deadline ended the check.
    EXPECT_TRUE(result.error.contains(u"did not arrive within 300 ms"_s))
        << result.error.toStdString();

    test::FakeRoute late = feed(R"({"version": "2.0.0"})");
    // Far beyond the 300 ms deadline, so the check has to end before the answer begins.
    late.delay = 5s;
    server.on("GET", kFeed, late);
    result = check(u"1.0.0"_s, 300ms);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.error.contains(u"did not arrive within 300 ms"_s))
        << result.error.toStdString();
}

TEST_F(UpdateServiceTest, ATricklingFeedEndsAtTheDeadlineToo) {
    // A byte every 50 ms never trips a transfer time-out.
    test::FakeRoute trickle;
    // The body would take 200 times 50 ms, about 10 s, against a deadline of 400 ms. Each gap is
    // short, so only a limit on the whole transfer ends it in time.
    trickle.handler = [](const HttpServerRequest&, HttpResponder& responder) -> QCoro::Task<> {
        co_await responder.start(200);
        const QByteArray space(" ");
        for (int i = 0; i < 200; ++i) {
            co_await responder.delay(50ms);
            co_await responder.write(space);
        }
        co_await responder.finish();
    };
    server.on("GET", kFeed, trickle);
    const UpdateCheck result = check(u"1.0.0"_s, 400ms);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.error.contains(u"did not arrive within 400 ms"_s))
        << result.error.toStdString();
}

TEST_F(UpdateServiceTest, AHugeFeedIsNotReadPastItsCap) {
    QByteArray body = R"({"version": "2.0.0", "padding": ")";
    // The padding alone is 71680 bytes. The body is otherwise valid and announces a newer version,
    // so nothing but its size can make the check fail.
    body += QByteArray(70 * 1024, 'x');
    body += R"("})";
    server.on("GET", kFeed, feed(body));
    UpdateCheck result = check();
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_TRUE(result.error.contains(u"larger than 65536 bytes"_s)) << result.error.toStdString();

    // Just under the cap reads.
    body = R"({"version": "2.0.0", "padding": ")";
    // Fills up to the cap, less the 33 bytes already there and the 2 that close the string and the
    // object: 65536 - 33 - 2 = 65501. The body is then exactly 65536 bytes, which must still be
    // accepted.
    body += QByteArray(64 * 1024 - body.size() - 2, 'x');
    body += R"("})";
    ASSERT_EQ(body.size(), 64 * 1024);
    server.on("GET", kFeed, feed(body));
    result = check();
    EXPECT_EQ(result.outcome, Outcome::Newer);
}

TEST_F(UpdateServiceTest, ARefusedConnectionFails) {
    // Relies on nothing listening on port 9 of the loopback address; the fixture's own server
    // takes no part.
    UpdateService service({.feed = QUrl(u"http://127.0.0.1:9/desktop_update.json"_s),
                           .downloadPage = {},
                           .runningVersion = u"1.0.0"_s});
    test::LogCapture log("UpdateService");
    const UpdateCheck result = test::run(service.check());
    EXPECT_EQ(result.outcome, Outcome::Failed);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(u"Error checking for update: "_s));
}

TEST_F(UpdateServiceTest, AnEmptyFeedAddressSendsNothing) {
    // A newer version is on offer, yet both calls must come back without it and without a request.
    server.on("GET", kFeed, feed(R"({"version": "2.0.0"})"));
    UpdateService service({.feed = QUrl(), .downloadPage = {}, .runningVersion = u"1.0.0"_s});
    const UpdateCheck result = test::run(service.check());
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_FALSE(test::run(service.checkForUpdate()));
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tunora::services
