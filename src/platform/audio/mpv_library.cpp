/*
 * Finds libmpv at run time and fills a table of its functions. load() passes the candidate names
 * to loadFrom(), which opens each in turn and has bind() look up the functions; the first library
 * with all of them wins. Failures are gathered as text and thrown as one AudioError when no
 * candidate is left.
 */
#include "platform/audio/mpv_library.h"

#include "platform/audio/audio_error.h"

#include <QStringList>

#include <dlfcn.h>

#include <mutex>
#include <optional>

namespace tunora {
namespace {

// F is deduced from the table's field, so the pointer gets the type the header declares. A missing
// name is noted rather than thrown, which lets bind() report them all at once.
template <typename F>
bool resolve(void* library, const char* name, F& out, QStringList& missing) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    if (!out) {
        missing << QString::fromLatin1(name);
    }
    return out != nullptr;
}

MpvLibrary bind(void* library) {
    MpvLibrary api{};
    QStringList missing;
    resolve(library, "mpv_create", api.create, missing);
    resolve(library, "mpv_set_option_string", api.setOptionString, missing);
    resolve(library, "mpv_initialize", api.initialize, missing);
    resolve(library, "mpv_set_wakeup_callback", api.setWakeupCallback, missing);
    resolve(library, "mpv_wait_event", api.waitEvent, missing);
    resolve(library, "mpv_request_log_messages", api.requestLogMessages, missing);
    resolve(library, "mpv_observe_property", api.observeProperty, missing);
    resolve(library, "mpv_hook_add", api.hookAdd, missing);
    resolve(library, "mpv_hook_continue", api.hookContinue, missing);
    resolve(library, "mpv_command_async", api.commandAsync, missing);
    resolve(library, "mpv_set_property_async", api.setPropertyAsync, missing);
    resolve(library, "mpv_set_property", api.setProperty, missing);
    resolve(library, "mpv_set_property_string", api.setPropertyString, missing);
    resolve(library, "mpv_get_property", api.getProperty, missing);
    resolve(library, "mpv_get_property_string", api.getPropertyString, missing);
    resolve(library, "mpv_free", api.free, missing);
    resolve(library, "mpv_free_node_contents", api.freeNodeContents, missing);
    resolve(library, "mpv_error_string", api.errorString, missing);
    resolve(library, "mpv_event_name", api.eventName, missing);
    resolve(library, "mpv_terminate_destroy", api.terminateDestroy, missing);
    // The table is returned only when complete, so callers need not test its pointers for null.
    if (!missing.isEmpty()) {
        throw AudioError(QStringLiteral("libmpv lacks %1").arg(missing.join(QStringLiteral(", "))));
    }
    return api;
}

}  // namespace

QStringList MpvLibrary::candidates() {
    const QByteArray configured = qgetenv("LIBMPV_LIBRARY_PATH");
    if (!configured.isEmpty()) {
        // A configured path is the sole candidate: if it fails, the usual names are not tried.
        return {QString::fromLocal8Bit(configured)};
    }
    return {QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1"),
            QStringLiteral("libmpv.so")};
}

MpvLibrary MpvLibrary::loadFrom(const QStringList& candidates) {
    QStringList failures;
    for (const QString& candidate : candidates) {
        // A library that binds stays loaded for the life of the process:
        // libmpv's own threads may still be ending when the last player goes.
        void* library = ::dlopen(candidate.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // dlerror() describes the latest failure, so it is read before the next dlopen().
            failures << QString::fromLocal8Bit(::dlerror());
            continue;
        }
        try {
            return bind(library);
        } catch (const AudioError& e) {
            // The message from bind() names only functions, so the candidate is put in front.
            failures << candidate + QStringLiteral(": ") + e.message();
            ::dlclose(library);
        }
    }
    throw AudioError(
        QStringLiteral("Could not load libmpv (%1)").arg(failures.join(QStringLiteral("; "))));
}

const MpvLibrary& MpvLibrary::load() {
    static std::mutex mutex;
    static std::optional<MpvLibrary> loaded;
    std::lock_guard lock(mutex);
    if (!loaded) {
        // When loadFrom() throws, loaded stays empty and the lock is released, so a later call
        // starts afresh. Once set it is not replaced, which keeps returned references valid.
        loaded = loadFrom(candidates());
    }
    return *loaded;
}

}  // namespace tunora
