#include "unspool_test_kit.h"

namespace tunora::unspool::test {

namespace {

Task<> recordPause(Pauses* pauses, std::chrono::milliseconds duration) {
    if (pauses) {
        pauses->push_back(duration);
    }
    co_return;
}

LogCapture* activeCapture = nullptr;

}  // namespace

UnspoolConfig fakeConfig(const tunora::test::FakeHttpServer& server, Pauses* pauses) {
    UnspoolConfig config;
    config.videoOrigin = server.baseUrl();
    config.rateLimitDomain = QStringLiteral("rate-limit.invalid");
    config.pause = [pauses](std::chrono::milliseconds duration) {
        return recordPause(pauses, duration);
    };
    return config;
}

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

}  // namespace tunora::unspool::test
