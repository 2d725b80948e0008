/*
 * Gives the fuzz targets their failure exit, a Qt application made on demand and a bounded wait.
 * run() in the header passes runUntilDone a flag that its capture coroutine sets once the task has
 * ended or thrown; an overrun goes to fail(), which ends the process. Call ensureApplication
 * before such a wait, as event processing needs the application object.
 */
#include "fuzz_kit.h"

#include "platform/core/error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>

namespace tunora::fuzz {

void fail(const char* what) {
    std::fprintf(stderr, "FUZZ FAILURE: %s\n", what);
    // Null outside a catch block, so a broken property there prints just the first line.
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const Error& e) {
            std::fprintf(stderr, "  unexpected %s\n", qPrintable(e.toString()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "  unexpected std::exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "  unexpected exception of unknown type\n");
        }
    }
    // abort() need not flush stdio buffers, so pending output is written out first.
    std::fflush(nullptr);
    std::abort();
}

void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        // Fuzz targets print nothing of their own: the parsers' warnings
        // about skipped entries would drown libFuzzer's output.
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

namespace detail {

void runUntilDone(const bool& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The flag is tested before the deadline: a task already done passes even with a timeout of 0.
    while (!done) {
        if (deadline.hasExpired()) {
            // The wrapper coroutine refers to the caller's locals: stop here.
            fail("a task did not complete in time (a hang)");
        }
        // The 20 ms limit brings control back to the deadline test even when events keep arriving.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

}  // namespace detail

}  // namespace tunora::fuzz
