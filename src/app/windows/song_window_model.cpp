/*
 * Backs the song window: it holds one item map, derives the texts and row flags from it, and
 * forwards clicks to itemActions(), Modals and the Router. The favourite state lives apart from
 * the item, in a follower that is attached to a box on first use or through setFavourites(). Box
 * changes reach QML through the follower's callback, which emits favouriteChanged(). Toggling a
 * favourite runs as a detached task with its own error handling, since the click has returned by
 * the time it may fail.
 */
#include "app/windows/song_window_model.h"

#include "app/router/router.h"
#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "generated/l10n/s.h"
#include "platform/core/log.h"
#include "services/downloads/download_manager.h"
#include "services/library/favourites.h"
#include "tunora/build_config.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("SongWindow");
    return logger;
}

// Takes the task by value, so this coroutine's frame owns it until it ends. The caller detaches
// the result and awaits nothing, so a failure is caught and logged here.
Task<> toggleAndLog(Task<> toggle) {
    try {
        co_await std::move(toggle);
    } catch (const std::exception& error) {
        log().warning(u"Could not change the favourites: "_s + QString::fromUtf8(error.what()));
    }
}

}  // namespace

// No box is opened here: favourites() does that when the state is first asked for. The default
// clock gives wall time in milliseconds since the epoch.
SongWindowModel::SongWindowModel(QObject* parent)
    : QObject(parent),
      clock_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      shareOrigin_(QString::fromUtf8(build::kMusicOrigin)) {}

// Defaulted here and not in the header, where FavouritesFollower is only declared: the unique_ptr
// needs the complete type to delete it.
SongWindowModel::~SongWindowModel() = default;

// A null box only drops the current follower; the next read of the favourite state then attaches
// the program's box.
void SongWindowModel::setFavourites(std::shared_ptr<larder::Box> favourites, Clock clock) {
    clock_ = std::move(clock);
    attach(std::move(favourites));
    Q_EMIT favouriteChanged();
}

void SongWindowModel::attach(std::shared_ptr<larder::Box> favourites) {
    // The old follower goes before a new one is built, so two never report to this model at once,
    // and a constructor that throws leaves none behind.
    favourites_.reset();
    if (favourites) {
        // The follower's listener goes with the model.
        favourites_ = std::make_unique<services::FavouritesFollower>(std::move(favourites),
                                                                     [this] { Q_EMIT favouriteChanged(); });
    }
}

services::FavouritesFollower* SongWindowModel::favourites() const {
    if (!favourites_) {
        // First use: the program's own box, opened at start-up. Read from
        // a property's getter, so it tells no one.
        auto* self = const_cast<SongWindowModel*>(this);
        // A failure leaves favourites_ empty, so the next call tries again. Callers must handle
        // the null result.
        try {
            self->attach(services::FavouritesFollower::programBox());
        } catch (const std::exception& error) {
            log().warning(u"No favourites box: "_s + QString::fromUtf8(error.what()));
            return nullptr;
        }
    }
    return favourites_.get();
}

QVariant SongWindowModel::item() const { return toVariant(item_); }

void SongWindowModel::setItem(const QVariant& item) {
    const Value value = fromVariant(item);
    item_ = value.isMap() ? value.toMap() : Map();
    Q_EMIT itemChanged();
    // The favourite property has its own signal but depends on the item as well, so a new item has
    // to announce both.
    Q_EMIT favouriteChanged();
}

QString SongWindowModel::title() const { return item_.value(u"title"_s).textOr(); }
QString SongWindowModel::subtitle() const { return item_.value(u"subtitle"_s).textOr(); }

QString SongWindowModel::thumbnail() const { return firstThumbnailUrl(item_); }

bool SongWindowModel::isVideo() const { return item_.value(u"type"_s).textOr() == u"VIDEO"_s; }

bool SongWindowModel::showDownload() const { return services::DownloadManager::offersDownload(item_); }

bool SongWindowModel::showArtists() const { return item_.contains(u"artists"_s); }
bool SongWindowModel::showAlbum() const { return item_.contains(u"album"_s); }

// Without a box the song simply reads as not a favourite.
bool SongWindowModel::favourite() const {
    const services::FavouritesFollower* follower = favourites();
    return follower != nullptr && follower->isFavourite(item_);
}

void SongWindowModel::playNext() {
    guarded(log(), "Play next", [&] { itemActions().playNext(shallowCopy(item_)); });
}
void SongWindowModel::addToQueue() {
    guarded(log(), "Queueing", [&] { itemActions().addToQueue(shallowCopy(item_)); });
}
void SongWindowModel::startRadio() {
    guarded(log(), "Starting a radio", [&] { itemActions().startRelated(shallowCopy(item_), false); });
}

void SongWindowModel::addToPlaylist() {
    guarded(log(), "Opening the playlists", [&] { Modals::instance().addToPlaylist(item_); });
}

void SongWindowModel::openArtists() {
    guarded(log(), "Opening the artists", [&] {
        const Value& artists = item_.value(u"artists"_s);
        Modals::instance().showArtistsBottomModal(artists.isList() ? artists.toList() : List(), thumbnail());
    });
}

void SongWindowModel::toggleFavourite() {
    guarded(log(), "Changing the favourites", [&] {
        if (const services::FavouritesFollower* follower = favourites()) {
            // The clock is read at the click, and its milliseconds go to toggle() with the item.
            // Without a follower the click does nothing.
            detach(toggleAndLog(follower->toggle(item_, clock_())), "changing the favourites");
        }
    });
}

void SongWindowModel::download() {
    guarded(log(), "Downloading", [&] {
        itemActions().showMessage(l10n::S().Download_Started());
        itemActions().downloadSong(item_);
    });
}

void SongWindowModel::openAlbum() {
    guarded(log(), "Opening the album", [&] {
        // showAlbum() only looks for the key, so the endpoint has to be checked again before there
        // is anywhere to go.
        const Value& album = item_.value(u"album"_s);
        // An album without an endpoint has no page to open.
        if (!album.isMap() || !has(album.toMap(), u"endpoint"_s)) {
            return;
        }
        Router::instance().go(u"/browse"_s, toVariant(Map{{u"endpoint"_s, album[u"endpoint"_s]}}));
    });
}

// For a "videoId" of "abc" this is the origin followed by "/watch?v=abc".
QString SongWindowModel::shareLink() const {
    return shareOrigin_ + u"/watch?v="_s + item_.value(u"videoId"_s).textOr();
}

QString SongWindowModel::share() {
    const QString link = shareLink();
    guarded(log(), "Sharing", [&link] { itemActions().shareLink(link); });
    return link;
}

}  // namespace tunora::app
