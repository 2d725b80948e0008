/*
 * Runs AudioStreamClient against a fake media host that answers from a script, and checks what the
 * consumer gets and what the host was asked. The fixture holds a random source; streamOf() opens a
 * stream on it, and fetchAll() reads that stream to its end, keeping the bytes and the failure.
 * Tests then compare these with the source, the host's request log and the pauses collected
 * through the config. Later groups cover cancelling, back-pressure and the retry budget on its
 * own.
 */
#include "youtube_unspool/services/audio_stream_client.h"

#include "platform/http/http_error.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include "fake_media_host.h"
#include "support/event_loop.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

#include <functional>

namespace tunora::unspool {
namespace {

using namespace std::chrono_literals;
using test::FakeMediaHost;
using test::MediaAnswer;
using tunora::test::drainEvents;
using tunora::test::run;

// The "c" parameter decides how a range is asked for: ANDROID puts it in a header, WEB in the
// query. The escaped slash in kWeb shows whether a rewritten query keeps its encoding.
const QString kAndroid = QStringLiteral("c=ANDROID&id=7");
const QString kWeb = QStringLiteral("c=WEB&id=7&sig=a%2Fb");

std::shared_ptr<const AudioOnlyStreamInfo> audioStream(const QUrl& url, qint64 size) {
    return std::make_shared<AudioOnlyStreamInfo>(
        StreamCommon{
            .videoId = VideoId(QStringLiteral("dQw4w9WgXcQ")),
            .tag = 140,
            .url = url,
            .container = StreamContainer::mp4,
            .size = FileSize(size),
            .bitrate = Bitrate(128000),
            .codec = *MediaType::parse(R"(audio/mp4; codecs="mp4a.40.2")"),
            .qualityLabel = {},
        },
        QStringLiteral("mp4a.40.2"), std::vector<Fragment>{}, std::nullopt);
}

struct Fetched {
    QByteArray bytes;
    std::exception_ptr failure;
};

// Both pointers must outlive the task. Bytes that came before a failure stay in `out`, so a test
// can check them as well; a cancelled stream ends like a finished one, with no failure.
Task<> drain(AudioByteStream* stream, Fetched* out) {
    try {
        while (std::optional<QByteArray> chunk = co_await stream->next()) {
            EXPECT_FALSE(chunk->isEmpty());
            out->bytes += *chunk;
        }
    } catch (...) {
        out->failure = std::current_exception();
    }
}

// The stream lives in this frame, which run() does not leave before drain() ends or 20 seconds
// pass.
Fetched fetchAll(AudioByteStream stream) {
    Fetched out;
    run(drain(&stream, &out), 20s);
    return out;
}

// "FatalFailureException", "HttpError", …; empty for none.
QString failureName(std::exception_ptr failure) {
    if (!failure) {
        return {};
    }
    try {
        // Rethrowing is the way to find the type behind an exception_ptr.
        std::rethrow_exception(failure);
    } catch (const YoutubeUnspoolException& e) {
        return e.className();
    } catch (const HttpError&) {
        return QStringLiteral("HttpError");
    } catch (...) {
        // The prefix makes an unexpected type differ from the expected class names and puts its
        // description into the test's message.
        return QStringLiteral("other: ") + describeException(failure);
    }
}

class AudioStreamClientTest : public ::testing::Test {
  protected:
    // With the default of 1000 bytes a full request asks for 0-999.
    explicit AudioStreamClientTest(qsizetype size = 1000) : host(test::randomBytes(size)) {}

    // The end is exclusive, so 600 stands for the bytes 0-599; without one the whole source is
    // asked for.
    AudioByteStream streamOf(const QString& query, std::optional<qint64> end = std::nullopt) {
        const qint64 size = host.source().size();
        return client.getAudioStream(audioStream(host.url(query), size), end.value_or(size));
    }

    // The order matters: the client's initializer uses the host, the pauses and the HTTP client,
    // so it has to come after them.
    FakeMediaHost host;
    test::Pauses pauses;
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    AudioStreamClient client{http, test::fakeConfig(host.server(), &pauses)};
};

// ---- faults of the host, and what the consumer ends up with ------------------

struct FaultCase {
    const char* name;
    QString query;
    // Used up one answer per request; after it come `always` or, without that, good answers.
    std::vector<MediaAnswer> script;
    std::optional<MediaAnswer> always;  // for every request after the script
    QString failure;                    // the class that ends the stream; empty: all bytes
    // The total, with the first request counted.
    std::size_t requests;
    // Can be lower than the number of restarts, because a transfer that brought new bytes is
    // resumed without a pause.
    std::size_t pauses;
    // Exclusive; without it the stream covers the whole source.
    std::optional<qint64> end{};
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class AudioStreamFaults : public AudioStreamClientTest,
                          public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AudioStreamFaults, YieldTheSourceOrEndWithTheFailureAfterBoundedAttempts) {
    const FaultCase& c = GetParam();
    host.script(c.script);
    if (c.always) {
        host.always(*c.always);
    }
    const Fetched fetched = fetchAll(streamOf(c.query, c.end));

    EXPECT_EQ(failureName(fetched.failure), c.failure);
    if (c.failure.isEmpty()) {
        // Comparing hashes keeps a failed expectation short where the arrays would fill the log.
        EXPECT_EQ(test::sha256(fetched.bytes),
                  test::sha256(host.source().first(c.end.value_or(host.source().size()))));
    } else {
        // What was passed on is still a prefix of the source: nothing twice, nothing foreign.
        EXPECT_TRUE(host.source().startsWith(fetched.bytes));
    }
    EXPECT_EQ(host.requests().size(), c.requests);
    EXPECT_EQ(pauses, test::Pauses(c.pauses, 500ms));
}

const MediaAnswer kGood{};
// Delivers 400 bytes and then breaks, so the next request should start at 400.
const MediaAnswer kBreakAt400{.breakAfter = 400};

std::vector<MediaAnswer> repeated(MediaAnswer answer, int times) {
    return std::vector<MediaAnswer>(std::size_t(times), answer);
}

// Eleven scripted answers, then a good one: 12 requests. The ten 503 answers cost a pause each,
// while the break after 100 bytes costs none and clears the count; without that clearing the
// stream would end at the seventh request.
std::vector<MediaAnswer> resetsAfterProgress() {
    std::vector<MediaAnswer> script = repeated({.status = 503}, 5);
    script.push_back({.breakAfter = 100});
    for (const MediaAnswer& answer : repeated({.status = 503}, 5)) {
        script.push_back(answer);
    }
    return script;
}

// After the script come the lasting answer, the expected failure, the requests and the pauses. An
// attempt without new bytes costs a pause, and after five restarts in a row the next failure is
// final: endless 503 gives 6 requests and 5 pauses. Where the first request still delivers 400
// bytes, one more is added, hence 7 and 5. Endless 403 gives up sooner, after 4. An answer
// starting at 100 when 400 was asked for is usable once 300 bytes are dropped; one starting at 500
// leaves a gap and is tried again.
INSTANTIATE_TEST_SUITE_P(
    Host, AudioStreamFaults,
    ::testing::Values(
        FaultCase{"CleanByHeader", kAndroid, {}, {}, {}, 1, 0},
        FaultCase{"CleanByQuery", kWeb, {}, {}, {}, 1, 0},
        FaultCase{"BreakAfter400ByHeader", kAndroid, {kBreakAt400}, {}, {}, 2, 0},
        FaultCase{"BreakAfter400ByQuery", kWeb, {kBreakAt400}, {}, {}, 2, 0},
        FaultCase{"BreaksAgainAndAgain",
                  kAndroid,
                  {{.breakAfter = 100}, {.breakAfter = 100}, {.breakAfter = 100}},
                  {},
                  {},
                  4,
                  0},
        FaultCase{"ServiceUnavailableThenSuccess", kAndroid, {{.status = 503}}, {}, {}, 2, 1},
        FaultCase{"ServiceUnavailableForEver",
                  kAndroid,
                  {},
                  MediaAnswer{.status = 503},
                  "TransientFailureException",
                  6,
                  5},
        // A host that ignores Range sends the whole body again: the bytes
        // already passed on are dropped, not repeated.
        FaultCase{"RangeIgnoredAfterABreak",
                  kAndroid,
                  {kBreakAt400, {.ignoreRange = true}},
                  {},
                  {},
                  2,
                  0},
        FaultCase{
            "RangeIgnoredWithAnEarlierEnd", kAndroid, {{.ignoreRange = true}}, {}, {}, 1, 0, 600},
        FaultCase{"RangeHeaderIgnoredAlways",
                  kAndroid,
                  {},
                  MediaAnswer{.breakAfter = 400, .ignoreRange = true},
                  "YoutubeUnspoolException",
                  7,
                  5},
        // By query, a body of the wrong length cannot be placed.
        FaultCase{
            "QueryRangeIgnoredOnce", kWeb, {kBreakAt400, {.ignoreRange = true}}, {}, {}, 3, 1},
        FaultCase{"QueryRangeIgnoredAlways",
                  kWeb,
                  {kBreakAt400},
                  MediaAnswer{.ignoreRange = true},
                  "YoutubeUnspoolException",
                  7,
                  5},
        FaultCase{"PartialAnswerStartingEarlier",
                  kAndroid,
                  {kBreakAt400, {.startAt = 100}},
                  {},
                  {},
                  2,
                  0},
        FaultCase{
            "PartialAnswerStartingLater", kAndroid, {kBreakAt400, {.startAt = 500}}, {}, {}, 3, 1},
        FaultCase{"EmptyBodyThenSuccess", kAndroid, {{.empty = true}}, {}, {}, 2, 1},
        FaultCase{"EmptyBodiesForEver",
                  kWeb,
                  {},
                  MediaAnswer{.empty = true},
                  "YoutubeUnspoolException",
                  6,
                  5},
        FaultCase{"ForbiddenThenSuccess", kAndroid, {{.status = 403}}, {}, {}, 2, 1},
        FaultCase{"ForbiddenForEver",
                  kAndroid,
                  {},
                  MediaAnswer{.status = 403},
                  "FatalFailureException",
                  4,
                  3},
        FaultCase{"TooManyRequestsThenSuccess", kWeb, {{.status = 429}}, {}, {}, 2, 1},
        FaultCase{"TooManyRequestsForEver",
                  kWeb,
                  {},
                  MediaAnswer{.status = 429},
                  "RequestLimitExceededException",
                  6,
                  5},
        // Five failures, progress, five failures again: the count starts over.
        FaultCase{"FailureCountStartsOverAfterProgress",
                  kAndroid,
                  resetsAfterProgress(),
                  {},
                  {},
                  12,
                  10}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- what goes on the wire ---------------------------------------------------

TEST_F(AudioStreamClientTest, AndroidAddressesAskForTheRangeInAHeader) {
    // The break forces a second request, which shows the resumed range. Both ends of an HTTP range
    // are inclusive, so 1000 bytes are 0-999 and the remaining 600 are 400-999.
    host.script({kBreakAt400});
    ASSERT_FALSE(fetchAll(streamOf(kAndroid)).failure);
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_EQ(host.requests()[0].headers.value("Range"), "bytes=0-999");
    EXPECT_EQ(host.requests()[1].headers.value("Range"), "bytes=400-999");
    EXPECT_EQ(host.requests()[1].query, "c=ANDROID&id=7");
}

TEST_F(AudioStreamClientTest, OtherAddressesAskForTheRangeInTheQueryAndKeepIt) {
    host.script({kBreakAt400});
    // The address already has two ranges. The first is replaced where it stands and the second is
    // removed, while the other parameters keep their order and encoding.
    const QString query = QStringLiteral("c=WEB&range=5-6&sig=a%2Fb&range=9-9");
    ASSERT_FALSE(fetchAll(streamOf(query)).failure);
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_FALSE(host.requests()[0].headers.contains("Range"));
    EXPECT_EQ(host.requests()[0].query, "c=WEB&range=0-999&sig=a%2Fb");
    EXPECT_EQ(host.requests()[1].query, "c=WEB&range=400-999&sig=a%2Fb");
}

TEST_F(AudioStreamClientTest, SendsTheDefaultHeadersUnlessTheRequestHasItsOwn) {
    ASSERT_FALSE(fetchAll(streamOf(kAndroid)).failure);
    QList<QByteArray> names;
    for (const auto& [name, value] : host.requests()[0].headers) {
        names << name.toLower();
    }
    // Comparing the whole list also fixes the order and shows that no header is sent twice.
    EXPECT_EQ(names, (QList<QByteArray>{"host", "range", "user-agent", "cookie", "accept",
                                        "accept-language", "sec-fetch-dest", "sec-fetch-mode",
                                        "sec-fetch-site", "sec-fetch-user", "sec-gpc",
                                        "upgrade-insecure-requests"}));
    EXPECT_EQ(host.requests()[0].headers.value("accept-language"), "en-US,en;q=0.9");

    const AudioStreamAnswer answer =
        run(client.send(HttpRequest::get(host.url(kAndroid), {{"User-Agent", "mine"}})));
    // A single value means the default was left out, not added beside the request's own; the next
    // line checks the same on the wire.
    EXPECT_EQ(answer.request.headers.values("user-agent"), QList<QByteArray>{"mine"});
    EXPECT_EQ(host.requests()[1].headers.values("User-Agent"), QList<QByteArray>{"mine"});
}

TEST_F(AudioStreamClientTest, StatusesAndTheRateLimitPageAreClassed) {
    // The rows sit at the edges of the classes: 399 still passes, 400 and 499 are fatal, and 429
    // is taken out of that range for a class of its own.
    const std::pair<int, QString> cases[] = {
        {200, {}},
        {206, {}},
        {399, {}},
        {400, QStringLiteral("FatalFailureException")},
        {403, QStringLiteral("FatalFailureException")},
        {499, QStringLiteral("FatalFailureException")},
        {429, QStringLiteral("RequestLimitExceededException")},
        {500, QStringLiteral("TransientFailureException")},
        {503, QStringLiteral("TransientFailureException")},
    };
    UnspoolConfig limited = test::fakeConfig(host.server());
    limited.rateLimitDomain = QStringLiteral("0.0.1");  // 127.0.0.1 ends in ".0.0.1"
    const AudioStreamClient limitedClient(http, limited);
    // One ordinary answer serves all the rows, because validateResponse() gets the status as a
    // separate argument.
    const AudioStreamAnswer answer = run(client.send(HttpRequest::get(host.url(kAndroid))));
    for (const auto& [status, failure] : cases) {
        std::exception_ptr raised;
        try {
            client.validateResponse(answer, status);
        } catch (...) {
            raised = std::current_exception();
        }
        EXPECT_EQ(failureName(raised), failure) << status;
    }
    // Status 200 is no help here: the page is known by its address. The ordinary answer from the
    // same host passes below, so the domain alone is not enough to reject it.
    const AudioStreamAnswer page = run(
        limitedClient.send(HttpRequest::get(host.url(kAndroid, QStringLiteral("/sorry/index")))));
    EXPECT_THROW(limitedClient.validateResponse(page, 200), RequestLimitExceededException);
    EXPECT_NO_THROW(limitedClient.validateResponse(answer, 200));
}

TEST_F(AudioStreamClientTest, TheRateLimitPageEndsTheStreamAfterFiveRestarts) {
    UnspoolConfig limited = test::fakeConfig(host.server(), &pauses);
    limited.rateLimitDomain = QStringLiteral("0.0.1");
    const AudioStreamClient limitedClient(http, limited);
    const Fetched fetched = fetchAll(limitedClient.getAudioStream(
        audioStream(host.url(kAndroid, QStringLiteral("/sorry/index")), 1000), 1000));
    EXPECT_EQ(failureName(fetched.failure), QStringLiteral("RequestLimitExceededException"));
    // The page's body must not reach the consumer as audio.
    EXPECT_TRUE(fetched.bytes.isEmpty());
    EXPECT_EQ(host.requests().size(), 6u);
    EXPECT_EQ(pauses, test::Pauses(5, 500ms));
}

TEST_F(AudioStreamClientTest, AStalledTransferIsResumedAfterTheTimeOut) {
    // The client's usual 30 seconds would outlast the 20 that fetchAll() allows.
    http->setTimeout(200ms);
    host.script({{.stallAfter = 300}});
    const Fetched fetched = fetchAll(streamOf(kAndroid));
    ASSERT_FALSE(fetched.failure) << describeException(fetched.failure).toStdString();
    EXPECT_EQ(test::sha256(fetched.bytes), test::sha256(host.source()));
    ASSERT_EQ(host.requests().size(), 2u);
    EXPECT_EQ(host.requests()[1].headers.value("Range"), "bytes=300-999");
    // The 300 bytes before the stall count as progress, so the transfer resumes at once.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(AudioStreamClientTest, AnUnreachableHostEndsTheStreamAfterEveryBudgetIsSpent) {
    QUrl unreachable;
    {
        // The server dies with this block, which leaves a well-formed address where nobody listens
        // any more.
        tunora::test::FakeHttpServer gone;
        unreachable = gone.url(QStringLiteral("/videoplayback?c=ANDROID"));
    }
    const Fetched fetched = fetchAll(client.getAudioStream(audioStream(unreachable, 1000), 1000));
    EXPECT_EQ(failureName(fetched.failure), QStringLiteral("HttpError"));
    // Six rounds of the loop, each five attempts four pauses apart, with a
    // pause before each of the five restarts.
    EXPECT_EQ(pauses, test::Pauses(6 * 4 + 5, 500ms));
}

// ---- the stream's life -------------------------------------------------------

TEST_F(AudioStreamClientTest, NothingIsRequestedBeforeTheFirstRead) {
    AudioByteStream stream = streamOf(kAndroid);
    // Gives a request that was started too early the chance to reach the host and be seen.
    drainEvents();
    EXPECT_TRUE(host.requests().empty());
    const std::optional<QByteArray> first = run(stream.next());
    ASSERT_TRUE(first);
    EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(AudioStreamClientTest, AnEmptyRangeCompletesWithoutARequest) {
    const auto stream = audioStream(host.url(kAndroid), 1000);
    // The end comes before the start in the arguments, so 500, 500 is an empty range, and so is an
    // end of 0 below.
    EXPECT_TRUE(fetchAll(client.getStream(stream, 500, 500)).bytes.isEmpty());
    EXPECT_TRUE(fetchAll(client.getAudioStream(stream, 0)).bytes.isEmpty());
    EXPECT_TRUE(host.requests().empty());
    // These calls throw by themselves, before any read: the first for a start below zero, the
    // second for a last argument of 6.
    EXPECT_THROW(client.getStream(stream, 1000, -1), ProgramError);
    EXPECT_THROW(client.getStream(stream, 1000, 0, 6), ProgramError);
}

TEST_F(AudioStreamClientTest, AStreamFromAStartGivesTheRestOnly) {
    const Fetched fetched =
        fetchAll(client.getStream(audioStream(host.url(kWeb), 1000), 1000, 250, 2));
    // From byte 250 on, 750 bytes are left; the request for 250-999 below matches that.
    EXPECT_EQ(fetched.bytes, host.source().sliced(250));
    EXPECT_EQ(host.requests()[0].query, "c=WEB&id=7&sig=a%2Fb&range=250-999");
}

TEST_F(AudioStreamClientTest, TheFailureThatEndedTheStreamIsThrownAgain) {
    host.always({.status = 404});
    AudioByteStream stream = streamOf(kAndroid);
    EXPECT_THROW(run(stream.next()), FatalFailureException);
    EXPECT_THROW(run(stream.next()), FatalFailureException);
    // All four requests belong to the first read. The second read only throws the stored failure
    // and does not start the attempts afresh.
    EXPECT_EQ(host.requests().size(), 4u);
}

class LargeAudioStream : public AudioStreamClientTest {
  protected:
    // The body has to be well above the 16 MiB limit checked below, or a host that sends
    // everything ahead would go unnoticed.
    LargeAudioStream() : AudioStreamClientTest(24 * 1024 * 1024) {}
};

TEST_F(LargeAudioStream, ASlowConsumerHoldsTheTransferBack) {
    AudioByteStream stream = streamOf(kAndroid);
    Fetched fetched;
    // One read starts the transfer; from here on the consumer takes nothing while the events run.
    const std::optional<QByteArray> first = run(stream.next());
    ASSERT_TRUE(first);
    fetched.bytes = *first;
    // Gives the host many turns in which it could push on, so a low count means that it was held
    // back.
    for (int i = 0; i < 20; ++i) {
        drainEvents();
    }
    // Only socket buffers' worth runs ahead of the consumer, never the body.
    EXPECT_LT(host.producedUpTo(), 16 * 1024 * 1024);
    run(drain(&stream, &fetched), 60s);
    ASSERT_FALSE(fetched.failure);
    EXPECT_EQ(test::sha256(fetched.bytes), test::sha256(host.source()));
    // Holding back must not look like a stall: the rest arrives on the same request.
    EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(LargeAudioStream, CancellingStopsTheBodyAndEveryLaterRequest) {
    AudioByteStream stream = streamOf(kAndroid);
    ASSERT_TRUE(run(stream.next()));
    stream.cancel();
    // To the consumer a cancelled stream looks like one that reached its end.
    EXPECT_EQ(run(stream.next()), std::nullopt);
    drainEvents();
    EXPECT_EQ(host.requests().size(), 1u);
    // The closing reaches the server through the event loop, so it is waited for and not checked
    // at once.
    EXPECT_TRUE(
        tunora::test::runUntil([this] { return host.server().server().connectionCount() == 0; }));
}

TEST_F(AudioStreamClientTest, CancellingEndsAReadInFlight) {
    // The host accepts the request but sends no body, which leaves the read waiting.
    host.script({{.stallAfter = 0}});
    AudioByteStream stream = streamOf(kAndroid);
    Fetched fetched;
    auto reading = drain(&stream, &fetched);
    // Without this wait the cancel could come before the request and would test a stream that had
    // not started.
    ASSERT_TRUE(tunora::test::runUntil([this] { return !host.requests().empty(); }));
    drainEvents();
    stream.cancel();
    run(std::move(reading), 5s);  // well before the HTTP client's 30 s time-out
    EXPECT_FALSE(fetched.failure);
    EXPECT_TRUE(fetched.bytes.isEmpty());
    EXPECT_EQ(host.requests().size(), 1u);
}

TEST_F(AudioStreamClientTest, CancellingDuringAPauseMakesNoFurtherRequest) {
    host.always({.status = 503});
    // The config with its pause has to exist before the stream, so the pause reaches the stream
    // through this pointer. It is set before the first read, since a pause can come no earlier.
    AudioByteStream* target = nullptr;
    UnspoolConfig config = test::fakeConfig(host.server());
    int paused = 0;
    config.pause = [&target, &paused](std::chrono::milliseconds) -> Task<> {
        ++paused;
        target->cancel();
        co_return;
    };
    const AudioStreamClient cancelling(http, config);
    AudioByteStream stream = cancelling.getAudioStream(audioStream(host.url(kAndroid), 1000), 1000);
    target = &stream;
    EXPECT_EQ(run(stream.next()), std::nullopt);
    // One 503 leads to one pause; the cancel made there is noticed when the pause returns, before
    // a second request goes out.
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(host.requests().size(), 1u);
}

// ---- retry -------------------------------------------------------------------

struct RetryCase {
    const char* name;
    // Entry 0 is called in the first attempt, entry 1 in the second, and so on.
    std::vector<std::function<void()>> failures;  // one per attempt; past them it succeeds
    int attempts;
    bool succeeds;
};

void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

// Makes a callable that throws a new E at each call, so one type's failure can be repeated by
// times().
template <typename E>
std::function<void()> raise() {
    return [] { throw E(QStringLiteral("failed")); };
}

std::vector<std::function<void()>> times(int n, std::function<void()> failure) {
    return std::vector<std::function<void()>>(std::size_t(n), failure);
}

class AudioStreamRetry : public AudioStreamClientTest,
                         public ::testing::WithParamInterface<RetryCase> {};

TEST_P(AudioStreamRetry, SpendsTheBudgetOfFiveByFailureClass) {
    const RetryCase& c = GetParam();
    int attempts = 0;
    // Stays false when retry() throws.
    bool succeeded = false;
    try {
        succeeded = run(client.retry([&]() -> Task<bool> {
            // Counted before the failure is raised, so failed attempts are included in the total.
            const std::size_t n = std::size_t(attempts++);
            if (n < c.failures.size()) {
                c.failures[n]();
            }
            co_return true;
        }));
    } catch (const Error&) {
    }
    EXPECT_EQ(succeeded, c.succeeds);
    EXPECT_EQ(attempts, c.attempts);
    // Pauses lie between attempts, with none after the last: five attempts have four, and a single
    // one has none.
    EXPECT_EQ(pauses, test::Pauses(std::size_t(c.attempts - 1), 500ms));
}

// The rows bracket what each class costs: four transient failures leave room for a fifth attempt
// and a fifth failure ends it, while rate limits end it at the third and fatal failures at the
// second. The mixed row ends at two as well, so the classes draw on one shared budget. A program
// error is not tried again at all.
INSTANTIATE_TEST_SUITE_P(
    Budget, AudioStreamRetry,
    ::testing::Values(
        RetryCase{"TransientFourTimesThenSuccess", times(4, raise<TransientFailureException>()), 5,
                  true},
        RetryCase{"TransientFiveTimes", times(5, raise<TransientFailureException>()), 5, false},
        RetryCase{"RateLimitThreeTimes", times(3, raise<RequestLimitExceededException>()), 3,
                  false},
        RetryCase{"FatalTwice", times(2, raise<FatalFailureException>()), 2, false},
        RetryCase{"RateLimitThenFatal",
                  {raise<RequestLimitExceededException>(), raise<FatalFailureException>()},
                  2,
                  false},
        // No cost 5 here: a video-level failure is one failure like any other.
        RetryCase{"UnavailableOnceThenSuccess", {raise<VideoUnavailableException>()}, 2, true},
        RetryCase{"ProgramErrorPassesAtOnce", {raise<ProgramError>()}, 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tunora::unspool
