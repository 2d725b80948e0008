#include "app/windows/import_progress.h"

#include "generated/l10n/s.h"
#include "platform/core/log.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("ImportProgress");
    return logger;
}

// Owns the sequence: the import runs to its end whatever becomes of the
// dialog, which is told only while it is there.
Task<> pump(services::ImportService::States states, QPointer<ImportProgress> sink) {
    try {
        auto it = co_await states.begin();
        while (it != states.end()) {
            if (!sink.isNull() && !sink->released()) {
                sink->show(*it);
            }
            co_await ++it;
        }
    } catch (const std::exception& error) {
        log().warning(u"The import ended with an error: "_s + QString::fromUtf8(error.what()));
    }
}

}  // namespace

ImportProgress::ImportProgress(QObject* parent) : QObject(parent), message_(u"Starting..."_s) {}

void ImportProgress::listen(services::ImportService::States states) {
    detach(pump(std::move(states), QPointer<ImportProgress>(this)), "importing a playlist");
}

void ImportProgress::show(const services::ImportState& state) {
    if (released_) {
        return;
    }
    // The one failure worded for the user is shown in the user's language.
    message_ = state.message == services::ImportService::kCatalogueUnavailable ? l10n::S().Spotify_Import_Unavailable()
                                                                               : state.message;
    if (state.total > 0) {
        progress_ = static_cast<double>(state.current) / state.total;
    }
    complete_ = state.isComplete;
    failed_ = state.isError;
    Q_EMIT changed();
}

void ImportProgress::release() {
    if (!released_) {
        released_ = true;
        deleteLater();
    }
}

}  // namespace tunora::app
