#pragma once

// The store's logger, "larder": recovery of damaged box files, failed cuts
// and compactions, failures of listeners.

#include "platform/core/log.h"

namespace tunora::larder {

inline const Logger& larderLog() {
    static const Logger logger("larder");
    return logger;
}

}  // namespace tunora::larder
