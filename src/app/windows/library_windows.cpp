/*
 * Holds the models behind the artists, add-to-playlist and create-playlist windows. Each setter
 * converts the QVariant from QML and falls back to an empty value when the type is wrong, so the
 * later methods can rely on the stored type. Adding to a playlist and creating one both build a
 * callable that owns copies of its inputs and hand it to showAnswer(), which awaits the library,
 * tells the window and then shows the message. Opening an artist goes through the router and
 * involves no task.
 */
#include "app/windows/library_windows.h"

#include "app/router/router.h"
#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("LibraryWindows");
    return logger;
}

// Shows the library's answer on the program window, then tells the window
// when it is still there. A failure (the request's or one before it
// started) is logged and shows nothing, but the window is told all the
// same: it does not wait for an answer that will not come.
template <typename Window>
Task<> showAnswer(std::function<Task<QString>()> ask, QPointer<Window> window, const char* what) {
    // Stays unset when the request throws, which keeps a failure apart from an answer that is an
    // empty text.
    std::optional<QString> message;
    try {
        // The callable is invoked inside the try, so an exception thrown before it returns a task
        // is caught as well. `ask` is a by-value parameter, so its captures live as long as this
        // coroutine.
        message = co_await ask();
    } catch (const std::exception& error) {
        log().warning(QString::fromUtf8(what) + u" failed: "_s + QString::fromUtf8(error.what()));
    }
    // Tested after the await because the window may have gone meanwhile. The message below does
    // not depend on the window, so it is shown in either case.
    if (!window.isNull()) {
        Q_EMIT window->finished();
    }
    if (message) {
        itemActions().showMessage(*message);
    }
}

}  // namespace

// ---- Artists -------------------------------------------------------------

QVariant ArtistsWindowModel::artists() const { return toVariant(artists_); }

void ArtistsWindowModel::setArtists(const QVariant& artists) {
    const Value value = fromVariant(artists);
    artists_ = value.isList() ? value.toList() : List();
    Q_EMIT artistsChanged();
}

QStringList ArtistsWindowModel::names() const {
    QStringList names;
    for (const Value& artist : artists_) {
        // An entry without a name still adds a text, so position n here stays the index n that
        // open() expects.
        names.append(artist[u"name"_s].textOr());
    }
    return names;
}

void ArtistsWindowModel::open(int index) {
    if (index < 0 || index >= artists_.size()) {
        return;
    }
    const Value& artist = artists_.at(index);
    if (!artist.isMap() || !has(artist.toMap(), u"endpoint"_s)) {
        return;
    }
    // `artist` is captured by reference into artists_, which relies on guarded() running the
    // lambda before it returns.
    guarded(log(), "Opening an artist", [&artist] {
        Router::instance().go(u"/browse"_s, toVariant(Map{{u"endpoint"_s, artist[u"endpoint"_s]}}));
    });
}

// ---- Add to playlist -----------------------------------------------------

QString playlistRowArtwork(const Map& playlist) {
    // Only the size part of the address changes: "a=w540-h225-p" becomes "a=w60-h60-p". An address
    // without that part is returned as it is.
    return firstThumbnailUrl(playlist).replace(u"w540-h225"_s, u"w60-h60"_s);
}

bool playlistHoldsSong(const Map& playlist, const Map& song) {
    const Value& id = song.value(u"videoId"_s);
    const Value& songs = playlist.value(u"songs"_s);
    // Without this test, a song that has no id could compare equal to an entry that has none
    // either.
    if (!id.isText() || !songs.isList()) {
        return false;
    }
    for (const Value& entry : songs.toList()) {
        if (entry.isMap() && entry[u"videoId"_s] == id) {
            return true;
        }
    }
    return false;
}

QVariant AddToPlaylistModel::song() const { return toVariant(song_); }

void AddToPlaylistModel::setSong(const QVariant& song) {
    const Value value = fromVariant(song);
    // The rows are rebuilt between beginResetModel() and endResetModel(), so views drop their old
    // indexes. If the read yields nothing, the reset still completes, with no rows.
    beginResetModel();
    song_ = value.isMap() ? value.toMap() : Map();
    rows_.clear();
    Map playlists;
    guarded(log(), "Reading the playlists", [&playlists] { playlists = itemActions().userPlaylists(); });
    for (const QString& key : playlists.keys()) {
        const Value& playlist = playlists.value(key);
        if (playlist.isMap()) {
            // holdsSong is worked out here once and does not follow later library changes. Entries
            // that are not maps are skipped, so a row number need not match the position in
            // keys(); each row therefore carries its own key.
            rows_.push_back({key, playlist.toMap(), playlistHoldsSong(playlist.toMap(), song_)});
        }
    }
    endResetModel();
    Q_EMIT songChanged();
}

int AddToPlaylistModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AddToPlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case KeyRole: return row.key;
        case TitleRole: return row.playlist.value(u"title"_s).textOr();
        case SongCountRole: {
            const Value& songs = row.playlist.value(u"songs"_s);
            return songs.isList() ? static_cast<int>(songs.toList().size()) : 0;
        }
        case ArtworkRole: return playlistRowArtwork(row.playlist);
        case HoldsSongRole: return row.holdsSong;
        default: return {};
    }
}

QHash<int, QByteArray> AddToPlaylistModel::roleNames() const {
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {SongCountRole, "songCount"},
            {ArtworkRole, "artwork"},
            {HoldsSongRole, "holdsSong"}};
}

bool AddToPlaylistModel::add(int row) {
    if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].holdsSong) {
        return false;
    }
    // Song and key are copied into the lambda, because the request can outlast this model and a
    // new setSong() would replace rows_.
    auto ask = [song = song_, key = rows_[static_cast<std::size_t>(row)].key] {
        return itemActions().addToPlaylist(song, key);
    };
    detach(showAnswer<AddToPlaylistModel>(ask, this, "Adding to a playlist"), "adding to a playlist");
    // True means the request was started, not that the song was added; the outcome comes with the
    // library's message.
    return true;
}

void AddToPlaylistModel::createPlaylist() {
    guarded(log(), "Opening the new playlist window", [this] { Modals::instance().showCreateplaylistModal(song_); });
}

// ---- Create playlist -----------------------------------------------------

QVariant CreatePlaylistModel::item() const { return item_.isMap() ? toVariant(item_) : QVariant(); }

void CreatePlaylistModel::setItem(const QVariant& item) {
    const Value value = fromVariant(item);
    // A null Value stands for "no song": item() then gives an invalid QVariant, and create()
    // passes the null on.
    item_ = value.isMap() ? value : Value();
    Q_EMIT itemChanged();
}

void CreatePlaylistModel::create(const QString& name) {
    // Captures copies, so changing the item or closing the window does not affect a request
    // already under way.
    auto ask = [name, item = item_] { return itemActions().createPlaylist(name, item); };
    detach(showAnswer<CreatePlaylistModel>(ask, this, "Creating a playlist"), "creating a playlist");
}

}  // namespace tunora::app
