#pragma once

// The program's start-up: opens the store and its boxes, builds the
// music-service client and the application services, registers them in sl()
// in their fixed order, offers them to the views and loads the root view.
//
// A step that fails ends start-up: the error is logged and written to
// standard error, and the program exits with status 1 (never a process
// without a window that does not end).

#include "platform/async/task.h"
#include "services/addresses/service_addresses.h"

#include <QString>

#include <memory>

#include <optional>

class QQuickWindow;

namespace tunora {
class UrlOpener;
}

namespace tunora::app {

struct StartupOptions {
    // The per-user data folder; the platform's application-data folder when
    // unset. The store lives in its "database" folder.
    std::optional<QString> dataFolder;
    // Overrides of the build's service addresses, for a run against local
    // fakes: the music service's origin and the video service's origin (its
    // watch page and player endpoint, which name the media addresses).
    std::optional<QString> musicOrigin;
    std::optional<QString> videoOrigin;
    // The lyrics service's base address (its "api/get" and "api/search"
    // lie under it).
    std::optional<QString> lyricsBase;
    // The services made where they are used (services::ServiceAddresses):
    // the catalogue service's charts host and the chart pages' host (scheme,
    // host and port), the release feed's address, and the catalogue
    // service's Web API base and token address.
    std::optional<QString> chartsHost;
    std::optional<QString> chartPagesHost;
    std::optional<QString> releaseFeed;
    // The download page an update offers.
    std::optional<QString> downloadPage;
    std::optional<QString> catalogueApiBase;
    std::optional<QString> catalogueTokenUrl;
    // libmpv's audio output ("pcm", "null", ...) instead of the build's
    // (TUNORA_AUDIO_OUTPUT, empty: libmpv's own choice), and the file the
    // "pcm" output writes.
    std::optional<QString> audioOutput;
    std::optional<QString> audioFile;
    // The "null" output plays as fast as libmpv decodes rather than in real
    // time (benchmarks play many songs in a row).
    bool untimedAudioOutput = false;
    // A folder of the program's font files (Poppins); the build's font
    // folder when unset. A folder without fonts leaves the fallback face.
    std::optional<QString> fontFolder;
    // The folder under which "Tunora" (downloads, backups) is made; the
    // platform's Downloads folder when unset.
    std::optional<QString> downloadsFolder;
    // Opens addresses in place of the desktop's browser (a test's fake).
    std::shared_ptr<UrlOpener> urlOpener;

    // Reads TUNORA_DATA_DIR, TUNORA_MUSIC_ORIGIN, TUNORA_VIDEO_ORIGIN,
    // TUNORA_LYRICS_BASE, TUNORA_CHARTS_HOST, TUNORA_CHART_PAGES_HOST,
    // TUNORA_RELEASE_FEED_URL, TUNORA_DOWNLOAD_PAGE_URL, TUNORA_CATALOGUE_API_BASE,
    // TUNORA_CATALOGUE_TOKEN_URL, TUNORA_AUDIO_OUTPUT, TUNORA_AUDIO_FILE,
    // TUNORA_FONT_DIR and TUNORA_DOWNLOADS_DIR. An empty variable counts as
    // unset.
    static StartupOptions fromEnvironment();
};

// The build's addresses of the services made where they are used, with the
// options' overrides. Start-up registers them in sl() after the services.
services::ServiceAddresses serviceAddressesOf(const StartupOptions& options);

// Everything start-up made: the services, the registry's entries and the
// root view's engine. It lives as long as the program runs; once per process.
class Program;

struct ProgramDeleter {
    void operator()(Program* program) const;
};
using ProgramHandle = std::unique_ptr<Program, ProgramDeleter>;

// Runs the start-up steps in their order; completes once the window is
// loaded. Throws the failing step's error. Needs a QApplication (the
// desktop's file dialogs are widgets) and a running event loop to complete.
Task<ProgramHandle> startProgram(StartupOptions options);

// The root view's window.
QQuickWindow* programWindow(const Program& program);

// Runs the program: startProgram() on the event loop, which then runs until
// the window closes; returns the exit status (1, after the error on standard
// error, when a step failed).
int runProgram(const StartupOptions& options);

// The client's visitor-id callback: stores the id under "VISITOR_ID" in
// "SETTINGS". A failed write (a full disk, the box not open) is logged and
// ends normally: the next start simply asks for a new id.
Task<> storeVisitorId(QString visitorId);

// Wires the views to the window and to the notifiers of the registry's
// services: gives the views the program's item actions (AppItemActions)
// with the option windows' openers, and hands the registry's settings,
// playback and library services to the QML providers
// `SettingsManager`, `MediaPlayer` and `LibraryService`. A type the registry
// lacks is offered as none. (Everything else the views and holders look up
// in sl() when they need it.)
void offerServices();
// Takes every service back from the providers, and the option windows'
// openers from the item actions; before the services go.
void withdrawServices();

// The boxes start-up opens, in order.
inline constexpr const char* kStartupBoxes[] = {"SETTINGS",     "LIBRARY",    "SEARCH_HISTORY",
                                                "SONG_HISTORY", "FAVOURITES", "DOWNLOADS"};

}  // namespace tunora::app
