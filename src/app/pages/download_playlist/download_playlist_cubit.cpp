/*
 * Shows one downloaded collection and acts on its songs. A change reported by the manager's
 * playlists notifier runs emitState(), which looks the collection up by playlistId_ and refreshes
 * collection_ and songs_ together; the getters and row actions read those two, not the manager.
 * The file check and the removal go to the manager instead, and their effect comes back through
 * that notifier. readExtra() has to run before load(), since the id it stores is the lookup key.
 */
#include "app/pages/download_playlist/download_playlist_cubit.h"

#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "generated/l10n/s.h"
#include "services/core/service_support.h"
#include "services/downloads/download_manager.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

DownloadPlaylistCubit::DownloadPlaylistCubit(QObject* parent)
    : PageCubit("download_playlist.page", parent),
      songs_(new DownloadRowModel(this)),
      hold_([](services::DownloadManager& manager) -> ChangeNotifier& { return manager.playlists(); },
            [this] { emitState(); }) {}

void DownloadPlaylistCubit::closing() { hold_.reset(); }

bool DownloadPlaylistCubit::readExtra(const QVariant& extra) {
    const Value value = fromVariant(extra);
    // An extra that is no map gives an empty id rather than a refusal, so emitState() decides what
    // the page shows.
    playlistId_ = value.isMap() ? value[u"playlistId"_s].textOr() : QString();
    return true;
}

QString DownloadPlaylistCubit::title() const { return collection_.value(u"title"_s).textOr(); }

QString DownloadPlaylistCubit::type() const { return collection_.value(u"type"_s).textOr(); }

QStringList DownloadPlaylistCubit::thumbnails() const { return collectionThumbnails(collection_); }

void DownloadPlaylistCubit::load() {
    emitState();
    start(verifyPlaylistIntegrity(), "checking the downloaded files");
}

void DownloadPlaylistCubit::emitState() {
    if (isClosed()) {
        return;
    }
    services::DownloadManager* manager = hold_.manager();
    // A missing manager gives the same kind of Value as an unknown id, so both end in the one
    // error branch below.
    const Value found = manager != nullptr ? manager->playlists().value().value(playlistId_) : Value();
    if (!found.isMap() || !found[u"songs"_s].isList()) {
        // Cleared before the error is published, so that playAll() and openSheet() find nothing
        // left to act on.
        collection_ = Map();
        songs_->setRows(List());
        publishError(l10n::S().Playlist_Not_Available());
        return;
    }
    collection_ = found.toMap();
    songs_->setRows(found[u"songs"_s].toList());
    publishSuccess();
}

Task<> DownloadPlaylistCubit::verifyPlaylistIntegrity() {
    services::DownloadManager* manager = hold_.manager();
    if (manager == nullptr) {
        co_return;
    }
    const Value found = manager->playlists().value().value(playlistId_);
    if (!found.isMap() || !found[u"songs"_s].isList()) {
        co_return;
    }
    QStringList ids;
    for (const Value& song : found[u"songs"_s].toList()) {
        // A song without a text id cannot be named to the manager: of songs with the ids "a", none
        // and "b", only "a" and "b" are checked.
        if (song.isMap() && song[u"videoId"_s].isText()) {
            ids.append(song[u"videoId"_s].toText());
        }
    }
    // The manager reads each record again as it marks; the page follows the
    // collections it republishes.
    co_await manager->markMissingFiles(std::move(ids));
}

bool DownloadPlaylistCubit::playable(const Map& song) {
    return song.value(u"videoId"_s).isText() && song.value(u"status"_s) == Value(u"DOWNLOADED"_s);
}

void DownloadPlaylistCubit::playAll() {
    const Value& songs = collection_.value(u"songs"_s);
    if (songs.isList() && !songs.toList().isEmpty()) {
        itemActions().playAll(songs.deepCopy().toList(), 0);
    }
}

void DownloadPlaylistCubit::play(int row) {
    const Map song = songs_->rowAt(row);
    if (playable(song)) {
        itemActions().playSong(services::copyOf(song));
    }
}

void DownloadPlaylistCubit::openSongWindow(int row) {
    const Map song = songs_->rowAt(row);
    if (playable(song)) {
        itemActions().openSongWindow(services::copyOf(song));
    }
}

void DownloadPlaylistCubit::redownload(int row) {
    const Map song = songs_->rowAt(row);
    // A song still "DOWNLOADING" or already "DOWNLOADED" starts no second download here.
    if (!song.isEmpty() && song.value(u"status"_s) == Value(u"DELETED"_s)) {
        itemActions().downloadSong(services::copyOf(song));
    }
}

void DownloadPlaylistCubit::remove(const QString& videoId) { start(removeTask(videoId), "removing a download"); }

// Takes the id by value: the reference remove() was given may be gone when the sheet is answered.
Task<> DownloadPlaylistCubit::removeTask(QString videoId) {
    services::DownloadManager* manager = hold_.manager();
    // Copied before the wait, like the manager pointer: nothing after it reads a member, so a
    // later change of playlistId_ cannot redirect the removal.
    const QString collection = playlistId_;
    const bool yes = co_await Modals::instance().showConfirmBottomModal(l10n::S().Remove_Message());
    if (!yes || manager == nullptr || videoId.isEmpty()) {
        co_return;
    }
    // The manager deletes the file its stored record names, and only when
    // no other collection holds the song.
    co_await manager->deleteSong(videoId, std::nullopt, collection);
}

void DownloadPlaylistCubit::openSheet() {
    // After a failed lookup collection_ is empty, and no sheet opens over the error.
    if (!collection_.isEmpty()) {
        Modals::instance().showDownloadDetailsBottomModal(services::copyOf(collection_));
    }
}

}  // namespace tunora::app
