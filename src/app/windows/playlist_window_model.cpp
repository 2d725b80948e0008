/*
 * Turns one item map into the properties of the playlist window, and its row clicks into calls on
 * itemActions() and Modals. setItem() stores the map and the library flag, then signals once; the
 * getters for the rows read the stored map on each call. The invokable actions wrap their calls in
 * guarded() with a label of their own. Changing the library is the asynchronous one:
 * toggleLibraryTask() checks the item and reads the library first, then passes copies to a free
 * coroutine that never touches the model.
 */
#include "app/windows/playlist_window_model.h"

#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "app/windows/playlist_window_rules.h"
#include "generated/l10n/s.h"
#include "tunora/build_config.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("PlaylistWindow");
    return logger;
}

// The library answers after the window is gone: everything it needs is a
// copy in the frame, and what it shows goes to the program window.
Task<> toggleInLibrary(Map item, bool held) {
    // `held` only decides whether to ask first. The library call below does not receive it, so the
    // same line serves both saving and removing. A declined sheet ends the task before the library
    // is changed and without a message.
    if (held) {
        const bool remove = co_await Modals::instance().showConfirmBottomModal(l10n::S().Delete_Item_Message());
        if (!remove) {
            co_return;
        }
    }
    const QString message = co_await itemActions().addToOrRemoveFromLibrary(std::move(item));
    itemActions().showMessage(message);
}

}  // namespace

PlaylistWindowModel::PlaylistWindowModel(QObject* parent)
    : QObject(parent), shareOrigin_(QString::fromUtf8(build::kMusicOrigin)) {}

QVariant PlaylistWindowModel::item() const { return toVariant(item_); }

void PlaylistWindowModel::setItem(const QVariant& item) {
    const Value value = fromVariant(item);
    item_ = value.isMap() ? value.toMap() : Map();
    // Cleared before the read: if the read throws, the flag says false instead of keeping the
    // answer for the previous item. The signal comes last, so bindings see the new map and its
    // flag together.
    inLibrary_ = false;
    guarded(log(), "Reading the library", [this] { inLibrary_ = itemActions().inLibrary(playlistLibraryKey(item_)); });
    Q_EMIT itemChanged();
}

QString PlaylistWindowModel::title() const { return item_.value(u"title"_s).textOr(); }
QString PlaylistWindowModel::subtitle() const { return item_.value(u"subtitle"_s).textOr(); }
QString PlaylistWindowModel::thumbnail() const { return firstThumbnailUrl(item_); }
bool PlaylistWindowModel::showRename() const { return playlistShowsRename(item_); }
bool PlaylistWindowModel::showRadio() const { return playlistShowsRadio(item_); }
bool PlaylistWindowModel::showArtists() const { return playlistShowsArtists(item_); }
bool PlaylistWindowModel::showAlbum() const { return item_.contains(u"album"_s); }
// Asks the same rule as share(), so the row shows exactly when there is a link to hand over.
bool PlaylistWindowModel::showShare() const { return playlistShareLink(item_, shareOrigin_).has_value(); }

void PlaylistWindowModel::playNext() {
    guarded(log(), "Play next", [&] {
        itemActions().playNext(shallowCopy(item_));
        // Comes second on purpose: if queueing throws, this line is skipped.
        itemActions().resumePlayback();
    });
}

void PlaylistWindowModel::addToQueue() {
    guarded(log(), "Queueing", [&] { itemActions().addToQueue(shallowCopy(item_)); });
}

void PlaylistWindowModel::download() {
    guarded(log(), "Downloading", [&] {
        itemActions().showMessage(l10n::S().Download_Started());
        itemActions().downloadPlaylist(item_);
    });
}

void PlaylistWindowModel::rename() {
    guarded(log(), "Renaming", [&] {
        const Value& title = item_.value(u"title"_s);
        // A title that is not text goes on as nullopt, which stays distinct from a title that is
        // an empty text.
        Modals::instance().showPlaylistRenameBottomModal(title.isText() ? std::optional(title.toText()) : std::nullopt,
                                                         item_.value(u"playlistId"_s).textOr());
    });
}

void PlaylistWindowModel::toggleLibrary() {
    guarded(log(), "Changing the library", [&] { detach(toggleLibraryTask(), "changing the library"); });
}

// Not a coroutine itself: the check, the copy and the library read happen during the call, while
// the model surely exists. The library is read again instead of trusting inLibrary_, so whether
// the sheet asks depends on the state at the click.
Task<> PlaylistWindowModel::toggleLibraryTask() {
    // The library keys its records by "playlistId" alone: an item without
    // one (an artist of the search list) has nothing it could save.
    if (!item_.value(u"playlistId"_s).isText()) {
        // A task has to be returned here too, so this one finishes without doing anything. The
        // lambda captures nothing, so its coroutine does not depend on the temporary lambda
        // object.
        return []() -> Task<> { co_return; }();
    }
    return toggleInLibrary(shallowCopy(item_), itemActions().inLibrary(item_.value(u"playlistId"_s).toText()));
}

void PlaylistWindowModel::startRadio() {
    guarded(log(), "Starting a radio", [&] {
        itemActions().showMessage(l10n::S().Songs_Will_Start_Playing_Soon());
        itemActions().startRelated(shallowCopy(item_), true);
    });
}

void PlaylistWindowModel::openArtists() {
    guarded(log(), "Opening the artists", [&] {
        const Value& artists = item_.value(u"artists"_s);
        Modals::instance().showArtistsBottomModal(artists.isList() ? artists.toList() : List(),
                                                  firstThumbnailUrl(item_));
    });
}

void PlaylistWindowModel::openAlbum() {
    guarded(log(), "Opening the album", [&] {
        const Value& album = item_.value(u"album"_s);
        // An album without an endpoint has no page to open.
        if (!album.isMap() || !has(album.toMap(), u"endpoint"_s)) {
            return;
        }
        // Only the endpoint travels to the page, not the rest of the album map.
        itemActions().push(u"/browse"_s, Map{{u"endpoint"_s, album[u"endpoint"_s]}});
    });
}

QString PlaylistWindowModel::share() {
    const std::optional<QString> link = playlistShareLink(item_, shareOrigin_);
    if (!link) {
        return {};
    }
    guarded(log(), "Sharing", [&link] { itemActions().shareLink(*link); });
    return *link;
}

}  // namespace tunora::app
