/*
 * Diverts one category's Qt log messages into a list by replacing the global message handler for
 * the object's lifetime.
 */
#include "support/log_capture.h"

namespace tunora::test {

namespace {
// Qt's handler is a plain function without a context argument, so handle() finds its object
// through this pointer.
LogCapture* activeCapture = nullptr;
}  // namespace

LogCapture::LogCapture(const char* category)
    : category_(category), previous_(qInstallMessageHandler(&handle)) {
    activeCapture = this;
}

LogCapture::~LogCapture() {
    activeCapture = nullptr;
    qInstallMessageHandler(previous_);
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (activeCapture && context.category && activeCapture->category_ == context.category) {
        activeCapture->messages_ << message;
        return;
    }
    if (activeCapture && activeCapture->previous_) {
        activeCapture->previous_(type, context, message);
    }
}

}  // namespace tunora::test
