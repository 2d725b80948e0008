// The visitor-id callback: a write that fails is logged, never thrown into
// the client that called it.
#include "app/startup/startup.h"
#include "support/event_loop.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

TEST(Startup, AVisitorIdThatCannotBeStoredIsLogged) {
    // No store is open in this process: the write fails.
    test::LogCapture log("Startup");
    EXPECT_NO_THROW(test::run(storeVisitorId(u"CgtWaXNpdG9y"_s)));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(u"Could not store the visitor id: "_s)) << log.messages()[0].toStdString();
}

}  // namespace
}  // namespace tunora::app
