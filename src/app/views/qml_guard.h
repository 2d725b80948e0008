#pragma once

// What QML calls must never see a C++ exception: Qt's meta-calls are not
// exception-safe. An invokable or a property setter whose work may throw
// (an action of ItemActions, a service missing from the registry) runs it
// through guarded(), which logs the failure under the caller's category and
// goes on as if the work had done nothing.

#include "platform/core/log.h"

#include <QString>

#include <exception>
#include <utility>

namespace tunora::app {

template <typename Work>
void guarded(const Logger& log, const char* what, Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& error) {
        log.warning(QString::fromUtf8(what) + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        log.warning(QString::fromUtf8(what) + QStringLiteral(" failed with an unknown exception"));
    }
}

}  // namespace tunora::app
