/*
 * Passes on only real changes: enabled_ is compared, then updated before the hook runs.
 */
#include "platform/share/wake_lock.h"

namespace tunora {

void WakeLock::enable() {
    if (!enabled_) {
        enabled_ = true;
        acquire();
    }
}

void WakeLock::disable() {
    if (enabled_) {
        enabled_ = false;
        release();
    }
}

}  // namespace tunora
