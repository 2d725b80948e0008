// The program's own ItemActions: routes through the router, messages through
// BottomMessage, windows through the openers start-up gave, the services
// through those start-up gave.
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "platform/core/log.h"
#include "platform/share/share.h"
#include "services/addresses/service_addresses.h"
#include "services/downloads/download_manager.h"
#include "services/library/library_service.h"
#include "services/media_player/media_player.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("ItemActions");
    return logger;
}

// These pointers are borrowed: null until the setters at the end fill them, and not deleted here.
// Actions look them up when they run rather than keeping their own copy, so a service set later is
// used from the next action on.
devuduv::DEVuduv* programClient = nullptr;
services::LibraryService* libraryService = nullptr;
services::MediaPlayer* mediaPlayer = nullptr;
services::DownloadManager* downloadManager = nullptr;
ShareInterface* shareInterface = nullptr;
const services::ServiceAddresses* serviceAddresses = nullptr;
WindowOpeners windowOpeners;

// The desktop's share interface puts a link on the clipboard. A link the
// user declined, or one that could not be shared, says nothing (a failure
// is logged by detach()).
Task<> shareAndTell(ShareInterface* share, QString link) {
    // The coroutine holds a plain pointer across this wait, so the share interface must stay alive
    // until the share has ended.
    const QString result = co_await share->shareLink(std::move(link));
    if (result == kShareSuccess) {
        // The catalogue has this text but no accessor for it: shown in English.
        BottomMessage::instance().showText(u"Copied to Clipboard"_s);
    }
}

// The player, or none after a log line naming the request.
services::MediaPlayer* playerFor(const QString& what, const Map& item) {
    // Logging here leaves callers with a plain null test. The item is taken by reference, so a
    // caller can still move it into the player afterwards.
    if (mediaPlayer == nullptr) {
        log().info(what + u" requested without a player: "_s + item.value(u"title"_s).textOr());
    }
    return mediaPlayer;
}

// Each action passes its work to a borrowed service and copes with that service being absent, by a
// log line, an empty map or a result text. The void actions that start a task give it to detach()
// and return at once, so their caller learns nothing of the outcome; the actions that return a
// Task leave the waiting to the caller.
class AppItemActions final : public ItemActions {
  public:
    void playSong(Map song) override {
        if (auto* player = playerFor(u"Play"_s, song)) {
            detach(player->playSong(std::move(song)), "playing a song");
        }
    }
    void playAll(List songs, int index) override {
        if (mediaPlayer == nullptr) {
            // There is no single title to log for a list, so its length names the request. The
            // index is passed on to the player unchecked.
            log().info(u"Play all requested without a player: %1 songs"_s.arg(songs.size()));
            return;
        }
        detach(mediaPlayer->playAll(std::move(songs), index), "playing a list");
    }
    Task<> startPlaylistSongs(Map endpoint) override {
        if (auto* player = playerFor(u"Playlist"_s, endpoint)) {
            // Awaited rather than detached, so the caller's wait covers the player's work. Without
            // a player the task simply completes, and the caller cannot tell the two cases apart.
            co_await player->startPlaylistSongs(std::move(endpoint));
        }
    }
    void playNext(Map item) override {
        if (auto* player = playerFor(u"Play next"_s, item)) {
            detach(player->playNext(std::move(item)), "queueing next");
        }
    }
    void addToQueue(Map item) override {
        if (auto* player = playerFor(u"Queueing"_s, item)) {
            detach(player->addToQueue(std::move(item)), "queueing");
        }
    }
    void startRelated(Map item, bool isArtist) override {
        if (auto* player = playerFor(u"Radio"_s, item)) {
            detach(player->startRelated(std::move(item), isArtist), "starting a radio");
        }
    }
    void downloadSong(Map song) override {
        if (downloadManager == nullptr) {
            log().info(u"Download requested without a download manager: "_s + song.value(u"videoId"_s).textOr());
            return;
        }
        detach(downloadManager->downloadSong(std::move(song)), "downloading a song");
    }

    void push(const QString& location, Value extra) override {
        Router::instance().push(location, toVariant(std::move(extra)));
    }
    void showMessage(const QString& text) override { BottomMessage::instance().showText(text); }
    void shareLink(QString link) override {
        if (shareInterface == nullptr) {
            log().info(u"Share requested without a share interface: "_s + link);
            return;
        }
        // The interface goes in as an argument, so a share already under way keeps the one it
        // started with even if setShareInterface() is called meanwhile.
        detach(shareAndTell(shareInterface, std::move(link)), "sharing a link");
    }
    void openSongWindow(Map item) override { open(windowOpeners.songWindow, u"Song window"_s, std::move(item)); }
    void openPlaylistWindow(Map item) override {
        open(windowOpeners.playlistWindow, u"Playlist window"_s, std::move(item));
    }

    Task<Map> searchSongs(QString query) override {
        devuduv::SearchArgs args;
        // Only the filter is set; the other search arguments keep their defaults.
        args.filter = u"songs"_s;
        if (programClient == nullptr) {
            // A missing client looks like an empty answer, not an error, so the caller needs no
            // separate case for it.
            co_return Map();
        }
        co_return co_await programClient->search(std::move(query), std::move(args));
    }
    Task<Map> getMoreItems(QString continuation) override {
        if (programClient == nullptr) {
            co_return Map();
        }
        co_return co_await programClient->getMoreItems(std::move(continuation));
    }
    Task<QString> renamePlaylist(QString key, std::optional<QString> name) override {
        if (libraryService == nullptr) {
            // Without a library the answer is an ordinary result text, not an exception. The other
            // library actions that return a text give the same words, so these do not tell a
            // missing library from a missing playlist.
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->renamePlaylist(std::move(key), std::move(name));
    }

    // Not part of this build yet, as the other playback actions.
    void resumePlayback() override {
        // No item comes with this request, so playerFor(), which logs a title, does not fit and
        // the test is written out.
        if (mediaPlayer == nullptr) {
            log().info(u"Playback requested without a player"_s);
            return;
        }
        mediaPlayer->player().play();
    }
    void downloadPlaylist(Map item) override {
        if (downloadManager == nullptr) {
            log().info(u"Playlist download requested without a download manager: "_s + item.value(u"title"_s).textOr());
            return;
        }
        detach(downloadManager->downloadPlaylist(std::move(item)), "downloading a playlist");
    }

    bool inLibrary(const QString& key) override {
        // The order of the tests matters: the library is dereferenced only once it is known to
        // exist, and an empty key is turned down without a lookup. A result that is not a map
        // means the playlist is not there.
        return libraryService != nullptr && !key.isEmpty() && libraryService->getPlaylist(key).isMap();
    }
    Task<QString> addToOrRemoveFromLibrary(Map item) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->addToOrRemoveFromLibrary(std::move(item));
    }
    Map userPlaylists() override { return libraryService != nullptr ? libraryService->userPlaylists() : Map(); }
    Task<QString> addToPlaylist(Map song, QString key) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->addToPlaylist(std::move(song), std::move(key));
    }
    Task<QString> removeFromPlaylist(Map song, QString key) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->removeFromPlaylist(std::move(song), std::move(key));
    }
    Task<QString> createPlaylist(QString name, Value song) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->createPlaylist(std::move(name), std::move(song));
    }
    services::ImportService::States importPlaylist(QString link) override {
        services::ImportService::Options options;
        // Without addresses the options keep their defaults. This function is no coroutine, so
        // address, client and library are all read at the call, and a later setter affects only
        // later imports.
        if (serviceAddresses != nullptr) {
            options.spotify = serviceAddresses->catalogue;
        }
        return importStates(std::move(link), programClient, libraryService, std::move(options));
    }

  private:
    static void open(const std::function<void(Map)>& opener, const QString& what, Map item) {
        // Calling an empty std::function throws, so an opener that was not set is caught here. The
        // item is moved only after the log line has had its chance to read the title.
        if (!opener) {
            log().info(what + u" requested without a window to open it: "_s + item.value(u"title"_s).textOr());
            return;
        }
        opener(std::move(item));
    }

    // The service lives in the sequence's own frame, so it outlives every
    // state it hands out however long the listener keeps the sequence.
    static services::ImportService::States importStates(QString link, devuduv::DEVuduv* client,
                                                        services::LibraryService* library,
                                                        services::ImportService::Options options) {
        // Tested inside the sequence, so that the failure reaches the listener like other
        // progress: one state with isError set, then the end.
        if (client == nullptr || library == nullptr) {
            services::ImportState failed{.message = u"Error: no library"_s, .isError = true};
            co_yield failed;
            co_return;
        }
        services::ImportService service(*client, *library, std::move(options));
        // Declared after the service and therefore destroyed before it, also when the listener
        // drops the sequence halfway through.
        auto states = service.import(std::move(link));
        // A range-for cannot await, so the loop is written out. Both begin() and the increment
        // wait for a state, and the next one is requested only after the listener has taken the
        // current one.
        auto it = co_await states.begin();
        while (it != states.end()) {
            co_yield *it;
            co_await ++it;
        }
    }
};

// Replaces the program's own actions while it is not null.
ItemActions* installed = nullptr;

}  // namespace

ItemActions& itemActions() {
    static AppItemActions program;
    return installed != nullptr ? *installed : program;
}

// Ownership stays with the caller, who must keep the object alive while it is installed. Passing
// null brings the program's own actions back.
void setItemActions(ItemActions* actions) { installed = actions; }

// Like the pointer setters below, this only swaps the pointer and neither stops running work nor
// frees the old object. The owner passes null, or keeps the object alive, for as long as actions
// may be called.
void setMusicClient(devuduv::DEVuduv* client) { programClient = client; }

devuduv::DEVuduv* musicClient() { return programClient; }

void setLibrary(services::LibraryService* library) { libraryService = library; }

void setMediaPlayer(services::MediaPlayer* player) { mediaPlayer = player; }

void setDownloadManager(services::DownloadManager* downloads) { downloadManager = downloads; }
void setShareInterface(ShareInterface* share) { shareInterface = share; }
// The openers are held by value, so whatever they capture must stay valid until another set
// replaces them.
void setWindowOpeners(WindowOpeners openers) { windowOpeners = std::move(openers); }

void setServiceAddresses(const services::ServiceAddresses* addresses) { serviceAddresses = addresses; }

}  // namespace tunora::app
