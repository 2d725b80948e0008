/*
 * Drives retry() with operations that fail on a plan, and checks the attempts made, the failure
 * that comes out, the pauses and the warnings. A Failure builds the exception for an attempt
 * number; Script holds the planned failures and counts the calls, and attempt() throws the one
 * whose turn it is or returns 42. Pauses are recorded through the client's configuration instead
 * of being waited for. The table covers the cost of each kind of failure, the separate tests a
 * deadline and a closed client.
 */
#include "youtube_unspool/retry/retry.h"

#include "platform/http/http_error.h"
#include "platform/json/json.h"
#include "youtube_unspool/exceptions/errors.h"
#include "youtube_unspool/exceptions/youtube_unspool_exception.h"

#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "unspool_test_kit.h"

#include <gtest/gtest.h>

#include <functional>

namespace tunora::unspool {
namespace {

using namespace std::chrono_literals;

using Failure = std::function<std::exception_ptr(int attempt)>;

// The attempt's number goes into the message, so the text of the rethrown exception tells which
// attempt it came from. E must be constructible from a QString.
template <typename E>
Failure fails() {
    return [](int attempt) {
        return std::make_exception_ptr(E(QStringLiteral("attempt %1").arg(attempt)));
    };
}

// HttpError takes a kind and a host before its message, so fails<E>() cannot build it.
Failure failsWithHttpError() {
    return [](int attempt) {
        return std::make_exception_ptr(HttpError(HttpError::Kind::ConnectionRefused,
                                                 QStringLiteral("host"),
                                                 QStringLiteral("attempt %1").arg(attempt)));
    };
}

struct RetryCase {
    const char* name;
    std::vector<Failure> failures;  // one per attempt; an attempt past them succeeds
    int attempts;
    // The message of the failure rethrown ("attempt N"), or empty for success.
    QString rethrown;
    // The last failure is logged as well, though no pause follows it: five transient failures give
    // 5 warnings and 4 pauses. A ProgramError gives no warning.
    int warnings;
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

// Refers to the failures without copying them, so the vector must outlive the script.
struct Script {
    const std::vector<Failure>& failures;
    int attempts = 0;
};

// Takes a pointer because each attempt is a new coroutine, while the count has to carry over from
// one to the next.
Task<int> attempt(Script* script) {
    // Counted before the throw, so that failed attempts are included; n starts at 1 and failure n
    // is at index n - 1.
    const int n = ++script->attempts;
    if (n <= int(script->failures.size())) {
        std::rethrow_exception(script->failures[std::size_t(n - 1)](n));
    }
    co_return 42;
}

class Retry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(Retry, SpendsTheBudgetByFailureClass) {
    const RetryCase& c = GetParam();
    tunora::test::FakeHttpServer server;
    test::Pauses pauses;
    YoutubeHttpClient client(test::fakeConfig(server, &pauses));
    test::LogCapture log("YoutubeUnspool.Retry");

    Script script{c.failures};
    QString rethrown;
    try {
        EXPECT_EQ(tunora::test::run(retry(client, [&script] { return attempt(&script); })), 42);
    } catch (const Error& e) {
        rethrown = e.message();
    }
    EXPECT_EQ(script.attempts, c.attempts);
    EXPECT_EQ(rethrown, c.rethrown);
    // A pause between attempts, none after the last.
    EXPECT_EQ(pauses, test::Pauses(std::size_t(c.attempts - 1), 500ms));
    // Asserted, not just expected, because the first message is read below.
    ASSERT_EQ(log.messages().size(), c.warnings);
    if (c.warnings > 0) {
        EXPECT_TRUE(log.messages()[0].startsWith(QStringLiteral("Retrying after exception: ")));
    }
}

// The rows agree with a budget of 5 that each failure draws on. A transient failure costs 1, so
// the fifth ends it. A rate limit costs 2: 4 spent after two, 6 after three. A fatal failure costs
// 3: 3 spent after one, 6 after two. The mixed row spends 1 + 2 + 1 + 1 = 5 in four attempts.
// Unavailable, unplayable and purchase failures end it at once but are still logged.
INSTANTIATE_TEST_SUITE_P(
    Table, Retry,
    ::testing::Values(
        RetryCase{"FirstAttemptSucceeds", {}, 1, {}, 0},
        RetryCase{"FourTransientThenSuccess",
                  std::vector(4, fails<TransientFailureException>()),
                  5,
                  {},
                  4},
        RetryCase{"FiveTransient", std::vector(5, fails<TransientFailureException>()), 5,
                  "attempt 5", 5},
        RetryCase{"FiveNetworkFailures", std::vector(5, failsWithHttpError()), 5, "attempt 5", 5},
        RetryCase{"FormatErrorThenSuccess", {fails<FormatError>()}, 2, {}, 1},
        RetryCase{"BaseClassCostsOne", std::vector(5, fails<YoutubeUnspoolException>()), 5,
                  "attempt 5", 5},
        RetryCase{"RateLimitThreeTimes", std::vector(3, fails<RequestLimitExceededException>()), 3,
                  "attempt 3", 3},
        RetryCase{"RateLimitThenFatal",
                  {fails<RequestLimitExceededException>(), fails<FatalFailureException>()},
                  2,
                  "attempt 2",
                  2},
        RetryCase{"FatalTwice", std::vector(2, fails<FatalFailureException>()), 2, "attempt 2", 2},
        RetryCase{"MixedCostsShareTheBudget",
                  {fails<TransientFailureException>(), fails<RequestLimitExceededException>(),
                   fails<TransientFailureException>(), fails<TransientFailureException>()},
                  4,
                  "attempt 4",
                  4},
        RetryCase{
            "UnavailableIsNotRetried", {fails<VideoUnavailableException>()}, 1, "attempt 1", 1},
        RetryCase{"UnplayableIsNotRetried", {fails<VideoUnplayableException>()}, 1, "attempt 1", 1},
        RetryCase{
            "PurchaseIsNotRetried", {fails<VideoRequiresPurchaseException>()}, 1, "attempt 1", 1},
        RetryCase{"ProgramErrorPassesAtOnce", {fails<ProgramError>()}, 1, "attempt 1", 0},
        RetryCase{"TransientThenProgramError",
                  {fails<TransientFailureException>(), fails<ProgramError>()},
                  2,
                  "attempt 2",
                  1}),
    [](const auto& row) { return row.param.name; });

// The clock of a deadline that only the pauses move on.
struct PausedClock {
    std::chrono::steady_clock::time_point now{};
    test::Pauses pauses;
};

// Stands in for a real pause: it notes the duration, moves the clock on by it and finishes without
// waiting.
Task<> pass(PausedClock* clock, std::chrono::milliseconds duration) {
    clock->pauses.push_back(duration);
    clock->now += duration;
    co_return;
}

TEST(RetryUnderADeadline, CutsThePauseAndEndsWhenTimeIsUp) {
    tunora::test::FakeHttpServer server;
    // Declared before the client and the deadline, whose callbacks refer to it, so that it
    // outlives both.
    PausedClock clock;
    UnspoolConfig config = test::fakeConfig(server);
    config.pause = [&clock](std::chrono::milliseconds duration) { return pass(&clock, duration); };
    YoutubeHttpClient client(config);
    // At 500 ms a pause, two pauses bring the clock to 1000 ms and leave 200 ms of the 1200. After
    // the shortened third pause the fourth attempt still runs, and its failure finds no time left.
    const Deadline deadline([&clock] { return clock.now; }, 1200ms);
    test::LogCapture log("YoutubeUnspool.Retry");

    const std::vector<Failure> failures(5, fails<TransientFailureException>());
    Script script{failures};
    try {
        tunora::test::run(retry(
            client, [&script] { return attempt(&script); }, deadline));
        // Reached if retry() returned a value instead of throwing.
        FAIL();
    } catch (const ResolutionTimedOutException& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Stream resolution did not finish within its time limit of 1200 ms."));
    }
    // The third pause takes what is left; the failure after it is not retried.
    EXPECT_EQ(script.attempts, 4);
    EXPECT_EQ(clock.pauses, (test::Pauses{500ms, 500ms, 200ms}));
    // Each of the four failures is logged, including the last, although the caller gets the
    // time-out and not that failure.
    EXPECT_EQ(log.messages().size(), 4);

    // The deadline's own failure (from a request, or a nested retry) passes
    // through unchanged, without a warning.
    const std::vector<Failure> timedOut{
        [](int) { return std::make_exception_ptr(ResolutionTimedOutException(1ms)); }};
    Script nested{timedOut};
    // No deadline is passed here, so the exception can come from nowhere but the attempt itself.
    EXPECT_THROW(tunora::test::run(retry(client, [&nested] { return attempt(&nested); })),
                 ResolutionTimedOutException);
    EXPECT_EQ(nested.attempts, 1);
    EXPECT_EQ(log.messages().size(), 4);
}

TEST(RetryOnClosedClient, TurnsAnyFailureIntoTheClosedFailure) {
    tunora::test::FakeHttpServer server;
    YoutubeHttpClient client(test::fakeConfig(server));
    // Closed before retry() starts. The attempt is still made once, but its transient failure,
    // which would otherwise be retried, comes out as HttpClientClosedException.
    client.close();
    const std::vector<Failure> failures{fails<TransientFailureException>()};
    Script script{failures};
    EXPECT_THROW(tunora::test::run(retry(client, [&script] { return attempt(&script); })),
                 HttpClientClosedException);
    EXPECT_EQ(script.attempts, 1);
}

}  // namespace
}  // namespace tunora::unspool
