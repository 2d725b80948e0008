/*
 * Keeps one process-wide observer, built on first use; replacing and calling it take the same
 * non-recursive mutex, so an observer must call neither function itself.
 */
#include "platform/http/request_log.h"

#include <mutex>

namespace tunora {
namespace {
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}
RequestObserver& observer() {
    static RequestObserver current;
    return current;
}
}  // namespace

void setRequestObserver(RequestObserver next) {
    const std::lock_guard guard(lock());
    observer() = std::move(next);
}

void noteRequest(const QByteArray& method, const QUrl& url) {
    const std::lock_guard guard(lock());
    if (observer()) {
        observer()(method, url);
    }
}

}  // namespace tunora
