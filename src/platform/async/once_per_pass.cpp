/*
 * Folds repeated requests into one queued call through pending_, which request() sets and flush()
 * clears.
 */
#include "platform/async/once_per_pass.h"

#include "platform/core/log.h"

#include <exception>

namespace tunora {

OncePerPass::OncePerPass(std::function<void()> call)
    : call_(std::move(call)), context_(std::make_unique<QObject>()) {}

OncePerPass::~OncePerPass() = default;

void OncePerPass::request() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QMetaObject::invokeMethod(
        context_.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void OncePerPass::flush() {
    // After a direct flush() the queued event still arrives, and ends here if nothing new was
    // requested.
    if (!pending_) {
        return;
    }
    // Cleared before the call, so a request() made inside call_ posts another one.
    pending_ = false;
    // A call that throws is logged: nothing thrown leaves the loop's event.
    try {
        call_();
    } catch (const std::exception& error) {
        Logger("async").warning(
            QStringLiteral("A folded call failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace tunora
