#include "platform/async/notifier.h"

#include "platform/core/error.h"
#include "platform/core/log.h"

#include <algorithm>

namespace tunora {

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier::Token ChangeNotifier::addListener(Listener listener) {
    const Token token = nextToken_++;
    listeners_.push_back({token, std::make_shared<Slot>(Slot{std::move(listener)})});
    return token;
}

void ChangeNotifier::removeListener(Token token) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [token](const Entry& e) { return e.token == token; });
    if (it != listeners_.end()) {
        // A notification in progress holds its own copy of the list (and so keeps
        // the callable alive, even when it removes itself); the flag tells it to
        // skip this listener from now on.
        it->slot->removed = true;
        listeners_.erase(it);
    }
}

void ChangeNotifier::notifyListeners() {
    // Copy, so listeners may add or remove listeners, or destroy the
    // notifier, while being told: nothing below touches `this`.
    const std::vector<Entry> snapshot = listeners_;
    for (const Entry& entry : snapshot) {
        if (entry.slot->removed) {
            continue;
        }
        try {
            entry.slot->fn();
        } catch (...) {
            static const Logger log("platform.notifier");
            log.warning(QStringLiteral("A change listener failed: %1")
                            .arg(describeException(std::current_exception())));
        }
    }
}

}  // namespace tunora

#include "platform/async/stream.h"

namespace tunora::detail {

void logListenerFailure(std::exception_ptr error) noexcept {
    try {
        static const Logger log("platform.stream");
        log.warning(QStringLiteral("A stream listener failed: %1").arg(describeException(error)));
    } catch (...) {
    }
}

}  // namespace tunora::detail
