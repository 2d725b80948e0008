/*
 * Backs the download sheets by turning row taps into calls on the download manager, the media
 * player and the shared item actions. The display getters read from one stored map, which
 * setCollection() replaces whole. Work that awaits runs in detached tasks, so the invokable
 * methods return without waiting for it. The two delete tasks share an order: ask through Modals,
 * check that this object still exists, emit closeRequested(), then call the manager.
 */
#include "app/windows/download_sheets.h"

#include "app/registry/service_locator.h"
#include "app/views/download_rows.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "generated/l10n/s.h"
#include "platform/core/log.h"
#include "services/core/service_support.h"
#include "services/downloads/download_manager.h"
#include "services/media_player/media_player.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("downloads.sheet");
    return logger;
}

services::DownloadManager* manager() {
    // Looked up on each call and not cached. Null means that no manager is registered, so callers
    // test the result before using it.
    return sl().has<services::DownloadManager>() ? &sl().get<services::DownloadManager>() : nullptr;
}

services::MediaPlayer* player() {
    return sl().has<services::MediaPlayer>() ? &sl().get<services::MediaPlayer>() : nullptr;
}

// Play Next: the songs go in after the current entry, then playback starts.
Task<> playNextAndPlay(services::MediaPlayer* player, Map collection) {
    // The map is a by-value parameter, so it lives in the coroutine's frame for the whole await.
    // Playback starts only once the insertion has finished; if that throws, play() is not reached.
    co_await player->playNext(std::move(collection));
    player->player().play();
}

}  // namespace

DownloadSheetActions::DownloadSheetActions(QObject* parent) : QObject(parent) {}

QVariant DownloadSheetActions::collection() const { return toVariant(collection_); }

void DownloadSheetActions::setCollection(const QVariant& collection) {
    const Value value = fromVariant(collection);
    // Anything other than a map is stored as an empty map, so songCount() is then 0 and songs() an
    // empty list.
    collection_ = value.isMap() ? value.toMap() : Map();
    Q_EMIT collectionChanged();
}

QString DownloadSheetActions::title() const { return collection_.value(u"title"_s).textOr(); }
QString DownloadSheetActions::subtitle() const { return collection_.value(u"subtitle"_s).textOr(); }
QString DownloadSheetActions::type() const { return collection_.value(u"type"_s).textOr(); }
int DownloadSheetActions::songCount() const { return int(songs().size()); }
QStringList DownloadSheetActions::thumbnails() const { return collectionThumbnails(collection_); }

List DownloadSheetActions::songs() const {
    const Value& songs = collection_.value(u"songs"_s);
    // A missing "songs" entry, or one that is not a list, counts as no songs, which spares callers
    // a type check.
    return songs.isList() ? songs.toList() : List();
}

void DownloadSheetActions::openDownloading() {
    itemActions().push(u"/saved/downloads_page/downloading_page"_s, Value());
}

void DownloadSheetActions::restoreAll() {
    itemActions().showMessage(l10n::S().Restoring_Missing_Songs());
    if (services::DownloadManager* downloads = manager()) {
        detach(downloads->restoreDownloads(), "restoring missing songs");
    }
}

void DownloadSheetActions::deleteAll() { detach(deleteAllTask(), "deleting all downloads"); }

Task<> DownloadSheetActions::deleteAllTask() {
    // The coroutine uses a plain `this`, which does not keep the object alive. The sheet may go
    // while the question is open, so the QPointer is what tells afterwards whether `this` can
    // still be used.
    const QPointer<DownloadSheetActions> self(this);
    const bool yes = co_await Modals::instance().showConfirmBottomModal(l10n::S().Confirm_Delete_All_Message(),
                                                                        l10n::S().No(), l10n::S().Yes());
    if (!yes || !self) {
        co_return;
    }
    // Handlers of this signal may bring the sheet down, so the lines after it use the shared
    // services and no member of this object.
    Q_EMIT closeRequested();
    itemActions().showMessage(l10n::S().Deleting_Songs());
    // Through the manager: its waiting songs go too, and files only by the
    // song-file rule.
    if (services::DownloadManager* downloads = manager()) {
        co_await downloads->deleteAll();
    }
}

void DownloadSheetActions::playNext() {
    services::MediaPlayer* playing = player();
    if (playing == nullptr) {
        log().info(u"Play next requested without a player"_s);
        return;
    }
    detach(playNextAndPlay(playing, services::copyOf(collection_)), "playing a collection next");
}

void DownloadSheetActions::addToQueue() { itemActions().addToQueue(services::copyOf(collection_)); }

void DownloadSheetActions::restoreCollection() {
    itemActions().showMessage(l10n::S().Restoring_Missing_Songs());
    if (services::DownloadManager* downloads = manager()) {
        detach(downloads->restoreDownloads(songs()), "restoring a collection's missing songs");
    }
}

void DownloadSheetActions::deleteCollection() { detach(deleteCollectionTask(), "deleting a collection"); }

Task<> DownloadSheetActions::deleteCollectionTask() {
    const QPointer<DownloadSheetActions> self(this);
    // Songs and id are read into locals before the question is asked. The deletion then works on
    // what the sheet held at that moment, even if the collection is set again or this object goes
    // before the manager is called.
    const List songs = this->songs();
    const QString id = collection_.value(u"id"_s).textOr();
    // No button texts are passed, so the sheet uses its own "No" and "Yes".
    const bool yes = co_await Modals::instance().showConfirmBottomModal(l10n::S().Confirm_Delete_All_Message());
    if (!yes || !self) {
        co_return;
    }
    Q_EMIT closeRequested();
    itemActions().showMessage(l10n::S().Deleting_Songs());
    services::DownloadManager* downloads = manager();
    if (downloads == nullptr) {
        co_return;
    }
    // One song after the other, written as one batch; the manager deletes
    // the files its stored records name.
    QStringList videoIds;
    for (const Value& song : songs) {
        // Entries that are not maps or have no video id are left out, while order and duplicates
        // are kept. Entries with ids "a", none and "b" give the list "a", "b".
        const QString videoId = song.isMap() ? song[u"videoId"_s].textOr() : QString();
        if (!videoId.isEmpty()) {
            videoIds.append(videoId);
        }
    }
    co_await downloads->deleteSongs(std::move(videoIds), id);
}

}  // namespace tunora::app
