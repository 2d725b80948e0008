// The program's own ItemActions: routes through the router, messages through
// BottomMessage, windows through the openers start-up gave, the services
// through the registry, looked up as each action runs.
#include "app/registry/service_locator.h"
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

WindowOpeners windowOpeners;

// Runs a service's own operation, the service looked up in the registry as
// the task starts: a service that is not registered ends the task with the
// registry's ProgramError. The arguments are the frame's own copies.
template <typename Service, typename... Params, typename... Args>
Task<> call(Task<> (Service::*operation)(Params...), Args... args) {
    co_await (sl().get<Service>().*operation)(std::move(args)...);
}

// The desktop's share interface puts a link on the clipboard. A link the
// user declined, or one that could not be shared, says nothing (a failure
// is logged by detach()).
Task<> shareAndTell(QString link) {
    const QString result = co_await sl().get<ShareInterface>().shareLink(std::move(link));
    if (result == kShareSuccess) {
        // The catalogue has this text but no accessor for it: shown in English.
        BottomMessage::instance().showText(u"Copied to Clipboard"_s);
    }
}

services::LibraryService& library() { return sl().get<services::LibraryService>(); }

class AppItemActions final : public ItemActions {
  public:
    void playSong(Map song) override {
        detach(call(&services::MediaPlayer::playSong, std::move(song)), "playing a song");
    }
    void playAll(List songs, int index) override {
        detach(call(&services::MediaPlayer::playAll, std::move(songs), index), "playing a list");
    }
    Task<> startPlaylistSongs(Map endpoint) override {
        co_await sl().get<services::MediaPlayer>().startPlaylistSongs(std::move(endpoint));
    }
    void playNext(Map item) override {
        detach(call(&services::MediaPlayer::playNext, std::move(item)), "queueing next");
    }
    void addToQueue(Map item) override {
        detach(call(&services::MediaPlayer::addToQueue, std::move(item)), "queueing");
    }
    void startRelated(Map item, bool isArtist) override {
        detach(call(&services::MediaPlayer::startRelated, std::move(item), isArtist), "starting a radio");
    }
    void downloadSong(Map song) override {
        detach(call(&services::DownloadManager::downloadSong, std::move(song)), "downloading a song");
    }

    void push(const QString& location, Value extra) override {
        Router::instance().push(location, toVariant(std::move(extra)));
    }
    void showMessage(const QString& text) override { BottomMessage::instance().showText(text); }
    void shareLink(QString link) override { detach(shareAndTell(std::move(link)), "sharing a link"); }
    void openSongWindow(Map item) override { open(windowOpeners.songWindow, u"Song window"_s, std::move(item)); }
    void openPlaylistWindow(Map item) override {
        open(windowOpeners.playlistWindow, u"Playlist window"_s, std::move(item));
    }

    Task<Map> searchSongs(QString query) override {
        devuduv::SearchArgs args;
        args.filter = u"songs"_s;
        co_return co_await sl().get<devuduv::DEVuduv>().search(std::move(query), std::move(args));
    }
    Task<Map> getMoreItems(QString continuation) override {
        co_return co_await sl().get<devuduv::DEVuduv>().getMoreItems(std::move(continuation));
    }
    Task<QString> renamePlaylist(QString key, std::optional<QString> name) override {
        co_return co_await library().renamePlaylist(std::move(key), std::move(name));
    }

    void resumePlayback() override {
        try {
            sl().get<services::MediaPlayer>().player().play();
        } catch (const std::exception& error) {
            log().warning(u"Resuming playback failed: "_s + QString::fromUtf8(error.what()));
        }
    }
    void downloadPlaylist(Map item) override {
        detach(call(&services::DownloadManager::downloadPlaylist, std::move(item)), "downloading a playlist");
    }

    bool inLibrary(const QString& key) override { return !key.isEmpty() && library().getPlaylist(key).isMap(); }
    Task<QString> addToOrRemoveFromLibrary(Map item) override {
        co_return co_await library().addToOrRemoveFromLibrary(std::move(item));
    }
    Map userPlaylists() override { return library().userPlaylists(); }
    Task<QString> addToPlaylist(Map song, QString key) override {
        co_return co_await library().addToPlaylist(std::move(song), std::move(key));
    }
    Task<QString> removeFromPlaylist(Map song, QString key) override {
        co_return co_await library().removeFromPlaylist(std::move(song), std::move(key));
    }
    Task<QString> createPlaylist(QString name, Value song) override {
        co_return co_await library().createPlaylist(std::move(name), std::move(song));
    }
    services::ImportService::States importPlaylist(QString link) override { return importStates(std::move(link)); }

  private:
    static void open(const std::function<void(Map)>& opener, const QString& what, Map item) {
        if (!opener) {
            log().info(what + u" requested without a window to open it: "_s + item.value(u"title"_s).textOr());
            return;
        }
        opener(std::move(item));
    }

    // The service lives in the sequence's own frame, so it outlives every
    // state it hands out however long the listener keeps the sequence. The
    // client, the library and the addresses come from the registry; without
    // one of them the sequence is a single error state.
    static services::ImportService::States importStates(QString link) {
        std::optional<services::ImportService> service;
        try {
            services::ImportService::Options options;
            options.spotify = sl().get<services::ServiceAddresses>().catalogue;
            service.emplace(sl().get<devuduv::DEVuduv>(), library(), std::move(options));
        } catch (const std::exception& error) {
            log().warning(u"Importing a playlist failed: "_s + QString::fromUtf8(error.what()));
        }
        if (!service) {
            services::ImportState failed{.message = u"Error: no library"_s, .isError = true};
            co_yield failed;
            co_return;
        }
        auto states = service->import(std::move(link));
        auto it = co_await states.begin();
        while (it != states.end()) {
            co_yield *it;
            co_await ++it;
        }
    }
};

ItemActions* installed = nullptr;

}  // namespace

ItemActions& itemActions() {
    static AppItemActions program;
    return installed != nullptr ? *installed : program;
}

void setItemActions(ItemActions* actions) { installed = actions; }

void setWindowOpeners(WindowOpeners openers) { windowOpeners = std::move(openers); }

}  // namespace tunora::app
