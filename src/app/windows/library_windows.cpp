#include "app/windows/library_windows.h"

#include "app/router/router.h"
#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// Shows the library's answer on the program window, then tells the window
// when it is still there.
template <typename Window>
Task<> showAnswer(Task<QString> answer, QPointer<Window> window) {
    const QString message = co_await std::move(answer);
    if (!window.isNull()) {
        Q_EMIT window->finished();
    }
    itemActions().showMessage(message);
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
    Router::instance().go(u"/browse"_s, toVariant(Map{{u"endpoint"_s, artist[u"endpoint"_s]}}));
}

// ---- Add to playlist -----------------------------------------------------

QString playlistRowArtwork(const Map& playlist) {
    return firstThumbnailUrl(playlist).replace(u"w540-h225"_s, u"w60-h60"_s);
}

bool playlistHoldsSong(const Map& playlist, const Map& song) {
    const Value& id = song.value(u"videoId"_s);
    const Value& songs = playlist.value(u"songs"_s);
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
    beginResetModel();
    song_ = value.isMap() ? value.toMap() : Map();
    rows_.clear();
    const Map playlists = itemActions().userPlaylists();
    for (const QString& key : playlists.keys()) {
        const Value& playlist = playlists.value(key);
        if (playlist.isMap()) {
            rows_.push_back({key, playlist.toMap(), playlistHoldsSong(playlist.toMap(), song_)});
        }
    }
    endResetModel();
    Q_EMIT songChanged();
}

int AddToPlaylistModel::rowCount(const QModelIndex& parent) const {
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
    detach(showAnswer(itemActions().addToPlaylist(song_, rows_[static_cast<std::size_t>(row)].key),
                      QPointer<AddToPlaylistModel>(this)),
           "adding to a playlist");
    return true;
}

void AddToPlaylistModel::createPlaylist() { Modals::instance().showCreateplaylistModal(song_); }

// ---- Create playlist -----------------------------------------------------

QVariant CreatePlaylistModel::item() const { return item_.isMap() ? toVariant(item_) : QVariant(); }

void CreatePlaylistModel::setItem(const QVariant& item) {
    const Value value = fromVariant(item);
    item_ = value.isMap() ? value : Value();
    Q_EMIT itemChanged();
}

void CreatePlaylistModel::create(const QString& name) {
    detach(showAnswer(itemActions().createPlaylist(name, item_), QPointer<CreatePlaylistModel>(this)),
           "creating a playlist");
}

}  // namespace tunora::app
