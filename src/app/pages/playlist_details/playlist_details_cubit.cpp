/*
 * Keeps one library record and the song rows made from it, both refreshed by emitState() at the
 * start and on every library notification. The key must be set before listen() runs: the
 * constructor with a key does both, while a page's key comes through readExtra() and begin()
 * starts the listening. Removal runs from askRemove() through the confirm sheet and removeSong()
 * to the library; the rows are not edited on that way but follow with the library's next
 * notification.
 */
#include "app/pages/playlist_details/playlist_details_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_actions.h"
#include "app/views/library_rules.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "generated/l10n/s.h"
#include "services/library/library_service.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kNotAvailable = u"Playlist not available"_s;

}  // namespace

PlaylistDetailsCubit::PlaylistDetailsCubit(QObject* parent)
    : PageCubit("PlaylistDetailsCubit", parent), songs_(new StoredSongListModel(this)) {}

PlaylistDetailsCubit::PlaylistDetailsCubit(QString key, QObject* parent) : PlaylistDetailsCubit(parent) {
    key_ = std::move(key);
    listen();
}

PlaylistDetailsCubit::~PlaylistDetailsCubit() { stopListening(); }

// Refused once listening has begun, so the key cannot change under a running listener.
bool PlaylistDetailsCubit::readExtra(const QVariant& extra) {
    if (started_) {
        return false;
    }
    key_ = fromVariant(extra)[u"playlistkey"_s].textOr();
    return true;
}

void PlaylistDetailsCubit::listen() {
    if (started_) {
        return;
    }
    // Set before the attempt, so a start that fails is not tried again by a later call.
    started_ = true;
    try {
        library_ = &sl().get<services::LibraryService>();
        // The service tells once per pass, after it has read the box again.
        token_ = library_->addListener([this] { emitState(); });
    } catch (const std::exception& error) {
        // No listener is held at this point; the null pointer makes emitState(), stopListening()
        // and removeSong() skip the library.
        library_ = nullptr;
        logFailure("listening to the library", describe(error));
        publishError(describe(error));
        return;
    }
    // The first read. Without it the page would stay in Loading until the library reported some
    // change.
    emitState();
}

void PlaylistDetailsCubit::stopListening() {
    if (library_ != nullptr) {
        library_->removeListener(token_);
        library_ = nullptr;
    }
}

void PlaylistDetailsCubit::closing() { stopListening(); }

QString PlaylistDetailsCubit::title() const { return record_.isMap() ? record_[u"title"_s].textOr() : QString(); }

QVariant PlaylistDetailsCubit::playlist() const { return toVariant(record_); }

void PlaylistDetailsCubit::emitState() {
    if (isClosed() || library_ == nullptr) {
        return;
    }
    try {
        const Value record = library_->getPlaylist(key_);
        if (record.isNull()) {
            // record_, missing_ and the rows change before the publish, because the title,
            // playlist and missing properties notify through stateChanged and are read again then.
            record_ = Value();
            missing_ = true;
            songs_->setSongs(List());
            publishError(kNotAvailable);
            return;
        }
        record_ = record;
        missing_ = false;
        songs_->setSongs(songsOf(record_));
        publishSuccess();
    } catch (const std::exception& error) {
        logFailure("reading the playlist", describe(error));
        record_ = Value();
        // A failed read empties the page like a deleted record does, but missing_ stays false so
        // that the two can be told apart.
        missing_ = false;
        songs_->setSongs(List());
        publishError(describe(error));
    }
}

// Not a coroutine itself: the lookup runs during the call, and the task handed back is the
// library's own, which does not need this holder's members.
Task<QString> PlaylistDetailsCubit::removeSong(Map song) {
    if (library_ == nullptr) {
        // The lambda captures nothing on purpose; it is a temporary, and captures would be gone
        // before the task runs on.
        return []() -> Task<QString> { co_return u"Playlist does not exist"_s; }();
    }
    // The very map among the record's songs; a map not there is handed on
    // as it is, and the library answers that it found none.
    for (const Value& stored : songsOf(library_->getPlaylist(key_))) {
        if (stored.isMap() && stored.toMap().identical(song)) {
            song = stored.toMap();
            break;
        }
    }
    return library_->removeFromPlaylist(std::move(song), key_);
}

void PlaylistDetailsCubit::askRemove(const QVariant& song) {
    const Value row = fromVariant(song);
    if (isClosed() || !row.isMap()) {
        return;
    }
    start(confirmThenRemove(currentRequest(), row.toMap()), "removing a song from the playlist");
}

// The ticket and the song are parameters by value, so they live in the coroutine's frame while the
// sheet is open, even if the holder goes.
Task<> PlaylistDetailsCubit::confirmThenRemove(Ticket ticket, Map song) {
    Task<bool> ask = Modals::instance().showConfirmBottomModal(l10n::S().Remove_Message());
    const bool confirmed = co_await std::move(ask);
    // The holder is touched only while the ticket says it is there.
    if (!confirmed || !ticket.open()) {
        co_return;
    }
    Task<QString> removal = removeSong(std::move(song));
    const QString message = co_await std::move(removal);
    // The holder is not used after removeSong() returned its task, so the message can be shown
    // after the page has closed.
    itemActions().showMessage(message);
}

}  // namespace tunora::app
