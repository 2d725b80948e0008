// The program's own ItemActions (see app_item_actions.h).
#include "app/startup/app_item_actions.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "platform/core/log.h"
#include "platform/share/share.h"
#include "services/addresses/service_addresses.h"
#include "services/downloads/download_manager.h"
#include "services/library/library_service.h"
#include "services/media_player/media_player.h"

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("ItemActions");
    return logger;
}

services::MediaPlayer& player() { return sl().get<services::MediaPlayer>(); }
services::DownloadManager& downloads() { return sl().get<services::DownloadManager>(); }
services::LibraryService& library() { return sl().get<services::LibraryService>(); }

// The playback and download actions nobody waits for: each coroutine looks
// its service up as it starts, so a service that is not registered ends it
// with the registry's ProgramError, which detach() logs. The arguments are
// the frame's own copies.
Task<> playSongOf(Map song) { co_await player().playSong(std::move(song)); }
Task<> playAllOf(List songs, int index) { co_await player().playAll(std::move(songs), index); }
Task<> playNextOf(Map item) { co_await player().playNext(std::move(item)); }
Task<> addToQueueOf(Map item) { co_await player().addToQueue(std::move(item)); }
Task<> startRelatedOf(Map item, bool isArtist) { co_await player().startRelated(std::move(item), isArtist); }
Task<> downloadSongOf(Map song) { co_await downloads().downloadSong(std::move(song)); }
Task<> downloadPlaylistOf(Map item) { co_await downloads().downloadPlaylist(std::move(item)); }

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

void open(const std::function<void(Map)>& opener, const QString& what, Map item) {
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
services::ImportService::States importStates(QString link) {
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

}  // namespace

AppItemActions::AppItemActions(WindowOpeners openers) : openers_(std::move(openers)) {}

void AppItemActions::setWindowOpeners(WindowOpeners openers) { openers_ = std::move(openers); }

void AppItemActions::playSong(Map song) { detach(playSongOf(std::move(song)), "playing a song"); }
void AppItemActions::playAll(List songs, int index) { detach(playAllOf(std::move(songs), index), "playing a list"); }
Task<> AppItemActions::startPlaylistSongs(Map endpoint) { co_await player().startPlaylistSongs(std::move(endpoint)); }
void AppItemActions::playNext(Map item) { detach(playNextOf(std::move(item)), "queueing next"); }
void AppItemActions::addToQueue(Map item) { detach(addToQueueOf(std::move(item)), "queueing"); }
void AppItemActions::startRelated(Map item, bool isArtist) {
    detach(startRelatedOf(std::move(item), isArtist), "starting a radio");
}
void AppItemActions::downloadSong(Map song) { detach(downloadSongOf(std::move(song)), "downloading a song"); }

void AppItemActions::push(const QString& location, Value extra) {
    Router::instance().push(location, toVariant(std::move(extra)));
}
void AppItemActions::showMessage(const QString& text) { BottomMessage::instance().showText(text); }
void AppItemActions::shareLink(QString link) { detach(shareAndTell(std::move(link)), "sharing a link"); }
void AppItemActions::openSongWindow(Map item) { open(openers_.songWindow, u"Song window"_s, std::move(item)); }
void AppItemActions::openPlaylistWindow(Map item) {
    open(openers_.playlistWindow, u"Playlist window"_s, std::move(item));
}

Task<Map> AppItemActions::searchSongs(QString query) {
    devuduv::SearchArgs args;
    args.filter = u"songs"_s;
    co_return co_await sl().get<devuduv::DEVuduv>().search(std::move(query), std::move(args));
}
Task<Map> AppItemActions::getMoreItems(QString continuation) {
    co_return co_await sl().get<devuduv::DEVuduv>().getMoreItems(std::move(continuation));
}
Task<QString> AppItemActions::renamePlaylist(QString key, std::optional<QString> name) {
    co_return co_await library().renamePlaylist(std::move(key), std::move(name));
}

void AppItemActions::resumePlayback() {
    try {
        player().player().play();
    } catch (const std::exception& error) {
        log().warning(u"Resuming playback failed: "_s + QString::fromUtf8(error.what()));
    }
}
void AppItemActions::downloadPlaylist(Map item) {
    detach(downloadPlaylistOf(std::move(item)), "downloading a playlist");
}

bool AppItemActions::inLibrary(const QString& key) { return !key.isEmpty() && library().getPlaylist(key).isMap(); }
Task<QString> AppItemActions::addToOrRemoveFromLibrary(Map item) {
    co_return co_await library().addToOrRemoveFromLibrary(std::move(item));
}
Map AppItemActions::userPlaylists() { return library().userPlaylists(); }
Task<QString> AppItemActions::addToPlaylist(Map song, QString key) {
    co_return co_await library().addToPlaylist(std::move(song), std::move(key));
}
Task<QString> AppItemActions::removeFromPlaylist(Map song, QString key) {
    co_return co_await library().removeFromPlaylist(std::move(song), std::move(key));
}
Task<QString> AppItemActions::createPlaylist(QString name, Value song) {
    co_return co_await library().createPlaylist(std::move(name), std::move(song));
}
services::ImportService::States AppItemActions::importPlaylist(QString link) { return importStates(std::move(link)); }

}  // namespace tunora::app
