// The offline guard against a loopback fake service: offline after a failed
// request (never for one from before the guard), back on Retry, and back by
// itself when the probe reaches the service after it could not.
#include "app/guard/internet_guard.h"
#include "app/guard/reachability.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace tunora::app {
namespace {

// The service answers HEAD / at once, or only after the probe has given up.
class FakeService {
  public:
    FakeService() { up(); }
    void up() { server.on("GET", QStringLiteral("/"), {.status = 200}); }
    // The 5 s delay is ten times the 500 ms timeout in options(), so a probe gives up long before
    // the answer is due.
    void down() { server.on("GET", QStringLiteral("/"), {.status = 200, .delay = 5s}); }
    ReachabilityChecker::Options options() const {
        return {.target = server.baseUrl(), .timeout = 500ms, .interval = 40ms};
    }
    // Tests note this count and wait for it to grow, which proves that further probes went out
    // without sleeping for a fixed time.
    std::size_t probes() const { return server.requests().size(); }

    test::FakeHttpServer server;
};

TEST(ReachabilityChecker, ProbesTheServiceAndReportsChanges) {
    FakeService service;
    ReachabilityChecker checker(service.options());
    EXPECT_EQ(test::run(checker.currentStatus()), Reachability::Connected);
    EXPECT_EQ(service.server.requests().back().method, "HEAD");

    service.down();
    EXPECT_EQ(test::run(checker.currentStatus()), Reachability::Disconnected);

    std::vector<Reachability> reports;
    // The checker has just read Disconnected, so that is the status later probes are compared
    // with, and only a Connected one is news.
    Subscription subscription = checker.listen([&](Reachability s) { reports.push_back(s); });
    EXPECT_TRUE(checker.isWatching());
    const std::size_t before = service.probes();
    ASSERT_TRUE(test::runUntil([&] { return service.probes() >= before + 2; }));
    EXPECT_TRUE(reports.empty()) << "still down: nothing changed";

    service.up();
    ASSERT_TRUE(test::runUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector{Reachability::Connected});

    subscription.cancel();
    // Watching may end in a later turn of the event loop, so this waits instead of checking at
    // once.
    EXPECT_TRUE(test::runUntil([&] { return !checker.isWatching(); }));
}

TEST(ReachabilityChecker, WithoutAnAddressSendsNothingAndReadsDisconnected) {
    ReachabilityChecker checker;
    EXPECT_EQ(test::run(checker.currentStatus()), Reachability::Disconnected);
}

TEST(ReachabilityChecker, NothingListeningIsDisconnected) {
    QUrl closed;
    {
        // The server lives only in this block. Its address is copied out first, and once it is
        // destroyed nothing listens on that port.
        test::FakeHttpServer gone;
        closed = gone.baseUrl();
    }
    ReachabilityChecker checker({.target = closed, .timeout = 500ms});
    EXPECT_EQ(test::run(checker.currentStatus()), Reachability::Disconnected);
}

struct GuardFixture : ::testing::Test {
    FakeService service;
    ValueNotifier<std::int64_t> errorTime{0};
    // Built from service.options(), so service has to be declared above it. Members are destroyed
    // in reverse, which also means the checker goes before the server it probes.
    ReachabilityChecker checker{service.options()};

    // A probe still out when the test ends would outlive it.
    void TearDown() override {
        // Guards are locals of the test bodies and are already gone here. With the service down,
        // the wait lasts until the 500 ms timeout.
        EXPECT_TRUE(test::runUntil([&] { return !checker.isProbing(); }));
    }
};

TEST_F(GuardFixture, GoesOfflineOnlyForALaterFailure) {
    errorTime.setValue(1000);
    // The guard starts from the time it finds, here 1000: 999 is older and ignored, 1001 is newer
    // and takes it offline.
    InternetGuardState guard(errorTime, checker);
    QSignalSpy offline(&guard, &InternetGuardState::wentOffline);
    EXPECT_FALSE(guard.offline()) << "a failure from before the guard";

    errorTime.setValue(999);
    EXPECT_FALSE(guard.offline()) << "an earlier time";
    errorTime.setValue(1001);
    EXPECT_TRUE(guard.offline());
    errorTime.setValue(1002);
    EXPECT_EQ(offline.count(), 1) << "told once while offline";
}

TEST_F(GuardFixture, EveryGuardWatchesTheSameValue) {
    InternetGuardState home(errorTime, checker);
    InternetGuardState search(errorTime, checker);
    // Both guards started from 0, so 5 is newer for each, and one guard reacting does not use the
    // failure up for the other.
    errorTime.setValue(5);
    EXPECT_TRUE(home.offline());
    EXPECT_TRUE(search.offline());
}

TEST_F(GuardFixture, RetryRestoresWithoutTheCheckerAndALaterFailureReturns) {
    // With the service down no probe can succeed, so the return online below can only come from
    // retry().
    service.down();
    InternetGuardState guard(errorTime, checker);
    QSignalSpy restored(&guard, &InternetGuardState::restored);
    errorTime.setValue(10);
    ASSERT_TRUE(guard.offline());

    guard.retry();
    EXPECT_FALSE(guard.offline());
    EXPECT_EQ(restored.count(), 1);
    guard.retry();
    EXPECT_EQ(restored.count(), 1) << "Retry while online does nothing";

    // Retry does not move the guard's mark back: 10 has already been acted on, so it takes 11 to
    // go offline again.
    errorTime.setValue(10);
    EXPECT_FALSE(guard.offline()) << "the same time again";
    errorTime.setValue(11);
    EXPECT_TRUE(guard.offline());
}

TEST_F(GuardFixture, ComesBackWhenTheProbeReachesTheService) {
    service.down();
    InternetGuardState guard(errorTime, checker);
    QSignalSpy restored(&guard, &InternetGuardState::restored);
    errorTime.setValue(10);
    // Going offline first asks for the current status and subscribes only once that is known.
    // Waiting for the subscription makes the probes counted from here the repeated ones.
    ASSERT_TRUE(test::runUntil([&] { return checker.isWatching(); }));
    const std::size_t before = service.probes();
    ASSERT_TRUE(test::runUntil([&] { return service.probes() >= before + 2; }));
    EXPECT_TRUE(guard.offline()) << "still down";

    // The first status was Disconnected, so the next successful probe is a change, and that change
    // is what restores the guard.
    service.up();
    ASSERT_TRUE(test::runUntil([&] { return !guard.offline(); }));
    EXPECT_EQ(restored.count(), 1);
}

TEST_F(GuardFixture, AServiceThatAnswersButFailsStaysOfflineUntilRetry) {
    // The network is up (the probe reaches the address) but the client's
    // request failed: only Retry brings the page back.
    InternetGuardState guard(errorTime, checker);
    // The service is up, so the first probe already reads Connected. Later probes find the same
    // status, no change is reported, and the guard is left offline.
    errorTime.setValue(10);
    ASSERT_TRUE(test::runUntil([&] { return checker.isWatching(); }));
    const std::size_t before = service.probes();
    ASSERT_TRUE(test::runUntil([&] { return service.probes() >= before + 3; }));
    EXPECT_TRUE(guard.offline());
    guard.retry();
    EXPECT_FALSE(guard.offline());
}

TEST_F(GuardFixture, AStatusThatArrivesAfterTheGuardIsGoneIsDropped) {
    // A probe to a service that is down stays out for up to 500 ms, which leaves time to destroy
    // the guard while it is pending.
    service.down();
    auto guard = std::make_unique<InternetGuardState>(errorTime, checker);
    errorTime.setValue(10);
    ASSERT_TRUE(guard->offline());
    guard.reset();  // while its first probe is still out
    ASSERT_TRUE(test::runUntil([&] { return !checker.isProbing(); }));
    // The probe has ended, but work waiting on its result may still be queued. Draining lets it
    // run, so the check below would catch a subscription made for the destroyed guard.
    test::drainEvents();
    EXPECT_FALSE(checker.isWatching()) << "nobody subscribed";
    errorTime.setValue(11);  // no listener left behind
}

TEST_F(GuardFixture, ARetryDuringTheFirstProbeKeepsNoSubscription) {
    service.down();
    InternetGuardState guard(errorTime, checker);
    errorTime.setValue(10);
    // Called before the event loop has run again, so the status asked for on going offline has not
    // arrived yet.
    guard.retry();
    ASSERT_TRUE(test::runUntil([&] { return !checker.isProbing(); }));
    test::drainEvents();
    EXPECT_FALSE(guard.offline());
    // A late Disconnected must not start a subscription for a guard that is back online, or the
    // checker would keep probing with nothing to restore.
    EXPECT_FALSE(checker.isWatching());
}

}  // namespace
}  // namespace tunora::app
