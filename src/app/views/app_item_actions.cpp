// The program's own ItemActions: routes through the router, windows and
// messages through Modals, the music service through the given client.
#include "app/router/router.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "devuduv/devuduv.h"
#include "platform/core/log.h"
#include "services/library/library_service.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("ItemActions");
    return logger;
}

devuduv::DEVuduv* musicClient = nullptr;
services::LibraryService* libraryService = nullptr;

class AppItemActions final : public ItemActions {
  public:
    // The playback service is not part of this build yet: a play request
    // is logged and goes no further.
    void playSong(Map song) override {
        log().info(u"Play requested: "_s + song.value(u"videoId"_s).textOr());
    }
    void playAll(List songs) override { log().info(u"Play all requested: %1 songs"_s.arg(songs.size())); }
    void startPlaylistSongs(Map endpoint) override {
        log().info(u"Playlist requested: "_s + endpoint.value(u"playlistId"_s).textOr());
    }

    void playNext(Map item) override { log().info(u"Play next requested: "_s + item.value(u"title"_s).textOr()); }
    void addToQueue(Map item) override { log().info(u"Queueing requested: "_s + item.value(u"title"_s).textOr()); }
    void startRelated(Map item, bool) override {
        log().info(u"Radio requested: "_s + item.value(u"title"_s).textOr());
    }
    // The download manager is not part of this build yet either.
    void downloadSong(Map song) override {
        log().info(u"Download requested: "_s + song.value(u"videoId"_s).textOr());
    }

    void push(const QString& location, Value extra) override {
        Router::instance().push(location, toVariant(std::move(extra)));
    }
    void showMessage(const QString& text) override { Q_EMIT Modals::instance().messageRequested(text); }
    void openSongWindow(Map item) override { Q_EMIT Modals::instance().songWindowRequested(toVariant(item)); }
    void openPlaylistWindow(Map item) override {
        Q_EMIT Modals::instance().playlistWindowRequested(toVariant(item));
    }

    Task<Map> searchSongs(QString query) override {
        devuduv::SearchArgs args;
        args.filter = u"songs"_s;
        if (musicClient == nullptr) {
            co_return Map();
        }
        co_return co_await musicClient->search(std::move(query), std::move(args));
    }
    Task<Map> getMoreItems(QString continuation) override {
        if (musicClient == nullptr) {
            co_return Map();
        }
        co_return co_await musicClient->getMoreItems(std::move(continuation));
    }
    Task<QString> renamePlaylist(QString key, std::optional<QString> name) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->renamePlaylist(std::move(key), std::move(name));
    }

    // Not part of this build yet, as the other playback actions.
    void resumePlayback() override { log().info(u"Playback requested"_s); }
    void downloadPlaylist(Map item) override {
        log().info(u"Playlist download requested: "_s + item.value(u"title"_s).textOr());
    }

    bool inLibrary(const QString& key) override {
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
    Task<QString> createPlaylist(QString name, Value song) override {
        if (libraryService == nullptr) {
            co_return u"Playlist does not exist"_s;
        }
        co_return co_await libraryService->createPlaylist(std::move(name), std::move(song));
    }
    services::ImportService::States importPlaylist(QString link) override {
        return importStates(std::move(link), musicClient, libraryService);
    }

  private:
    // The service lives in the sequence's own frame, so it outlives every
    // state it hands out however long the listener keeps the sequence.
    static services::ImportService::States importStates(QString link, devuduv::DEVuduv* client,
                                                        services::LibraryService* library) {
        if (client == nullptr || library == nullptr) {
            services::ImportState failed{.message = u"Error: no library"_s, .isError = true};
            co_yield failed;
            co_return;
        }
        services::ImportService service(*client, *library);
        auto states = service.import(std::move(link));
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

void setMusicClient(devuduv::DEVuduv* client) { musicClient = client; }

void setLibrary(services::LibraryService* library) { libraryService = library; }

}  // namespace tunora::app
