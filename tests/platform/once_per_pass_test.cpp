// Calls folded to one per pass of the event loop.
#include "platform/async/once_per_pass.h"

#include "support/event_loop.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace tunora {
namespace {

// Runs one pass by hand: processEvents handles what is waiting and returns, so a test can look at
// the state on both sides of it.
void onePass() { QCoreApplication::processEvents(); }

TEST(OncePerPass, ManyRequestsInAPassAreOneCallOnTheNext) {
    int calls = 0;
    OncePerPass once([&] { ++calls; });
    for (int i = 0; i < 10000; ++i) {
        once.request();
    }
    EXPECT_EQ(calls, 0) << "the call waits for the loop";
    EXPECT_TRUE(once.pending());
    onePass();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(once.pending());
    once.request();
    onePass();
    EXPECT_EQ(calls, 2) << "a request after the call is a new call";
}

TEST(OncePerPass, CallsRunInTheOrderFirstAskedFor) {
    QStringList order;
    OncePerPass first([&] { order << QStringLiteral("first"); });
    OncePerPass second([&] { order << QStringLiteral("second"); });
    first.request();
    second.request();
    // Asking again while the first request still waits neither adds a call nor moves it behind the
    // second one.
    first.request();
    onePass();
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(OncePerPass, FlushCallsAtOnceAndTheLoopThenCallsNothing) {
    int calls = 0;
    OncePerPass once([&] { ++calls; });
    once.flush();
    EXPECT_EQ(calls, 0) << "nothing was asked for";
    once.request();
    once.flush();
    EXPECT_EQ(calls, 1);
    // The flush used up the request, so this pass has nothing left to call.
    onePass();
    EXPECT_EQ(calls, 1);
}

TEST(OncePerPass, ADestroyedOneCallsNothingAndAThrowingCallIsContained) {
    int calls = 0;
    {
        // The optional ends the object's life at the closing brace, with its request still
        // pending.
        std::optional<OncePerPass> once;
        once.emplace([&] { ++calls; });
        once->request();
    }
    onePass();
    EXPECT_EQ(calls, 0);

    OncePerPass throwing([&] {
        ++calls;
        throw std::runtime_error("broken listener");
    });
    throwing.request();
    // An exception leaving processEvents would fail the test here. The count still reaches 1
    // because the callback adds to it before throwing.
    onePass();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tunora
