#pragma once

// The libmpv client API, resolved from the shared library at run time. The
// header of libmpv-dev gives the types only; the program never links libmpv,
// so a machine without it starts and reports a clear error when playing.

#include <mpv/client.h>

#include <QString>
#include <QStringList>

namespace tunora {

struct MpvLibrary {
    decltype(&::mpv_create) create;
    decltype(&::mpv_set_option_string) setOptionString;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&::mpv_wait_event) waitEvent;
    decltype(&::mpv_request_log_messages) requestLogMessages;
    decltype(&::mpv_observe_property) observeProperty;
    decltype(&::mpv_hook_add) hookAdd;
    decltype(&::mpv_hook_continue) hookContinue;
    decltype(&::mpv_command_async) commandAsync;
    decltype(&::mpv_set_property_async) setPropertyAsync;
    decltype(&::mpv_set_property) setProperty;
    decltype(&::mpv_set_property_string) setPropertyString;
    decltype(&::mpv_get_property) getProperty;
    decltype(&::mpv_get_property_string) getPropertyString;
    decltype(&::mpv_free) free;
    decltype(&::mpv_free_node_contents) freeNodeContents;
    decltype(&::mpv_error_string) errorString;
    decltype(&::mpv_event_name) eventName;
    decltype(&::mpv_terminate_destroy) terminateDestroy;

    // Loads libmpv once for the process: the file named by the environment
    // variable LIBMPV_LIBRARY_PATH when it is set, else the first of
    // libmpv.so.2, libmpv.so.1 and libmpv.so that loads. Throws AudioError
    // naming what was tried when nothing loads or a function is missing;
    // a later call tries again.
    static const MpvLibrary& load();

    // The files load() tries, in order.
    static QStringList candidates();
    // Loads the first of `candidates` that loads and has every function,
    // without keeping it for the process; AudioError as load().
    static MpvLibrary loadFrom(const QStringList& candidates);
};

}  // namespace tunora
