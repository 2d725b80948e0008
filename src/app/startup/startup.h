#pragma once

// The program's start-up: opens the store and its boxes, builds the
// music-service client and the application services, registers them in sl()
// in their fixed order, offers them to the views and loads the root view.
//
// A step that fails ends start-up: the error is logged and written to
// standard error, and the program exits with status 1 (never a process
// without a window that does not end).

#include "platform/async/task.h"

#include <QString>

#include <optional>

namespace tunora::app {

class ServiceLocator;

struct StartupOptions {
    // The per-user data folder; the platform's application-data folder when
    // unset. The store lives in its "database" folder.
    std::optional<QString> dataFolder;
    // Overrides of the build's service addresses, for a run against local
    // fakes.
    std::optional<QString> musicOrigin;
    // A folder of the program's font files (Poppins); the build's font
    // folder when unset. A folder without fonts leaves the fallback face.
    std::optional<QString> fontFolder;
    // The folder under which "Tunora" (downloads, backups) is made; the
    // platform's Downloads folder when unset.
    std::optional<QString> downloadsFolder;

    // Reads TUNORA_DATA_DIR, TUNORA_MUSIC_ORIGIN, TUNORA_FONT_DIR and
    // TUNORA_DOWNLOADS_DIR.
    static StartupOptions fromEnvironment();
};

// Runs the program: returns the exit status. Needs a QApplication (the
// desktop's file dialogs are widgets).
int runProgram(const StartupOptions& options);

// The client's visitor-id callback: stores the id under "VISITOR_ID" in
// "SETTINGS". A failed write (a full disk, the box not open) is logged and
// ends normally: the next start simply asks for a new id.
Task<> storeVisitorId(QString visitorId);

// Hands the registry's services to the views: the playback service and the
// download manager to the item actions, and the registry's own settings,
// playback and library services to the QML providers `SettingsManager`,
// `MediaPlayer` and `LibraryService`. A type the registry lacks is offered
// as none.
void offerServices(const ServiceLocator& registry);
// Takes every service back from the views; before the services go.
void withdrawServices();

// The boxes start-up opens, in order.
inline constexpr const char* kStartupBoxes[] = {"SETTINGS",     "LIBRARY",    "SEARCH_HISTORY",
                                                "SONG_HISTORY", "FAVOURITES", "DOWNLOADS"};

}  // namespace tunora::app
