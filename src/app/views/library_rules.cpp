/*
 * Lays out the mosaic of a list's first covers and reads a playlist map for the header. A value
 * that is not the expected map or list is read as empty or skipped. Setting the header's playlist
 * also takes out its songs, which the count and the play action then use.
 */
#include "app/views/library_rules.h"

#include "app/views/image_url.h"
#include "app/views/item_actions.h"
#include "app/views/item_rules.h"
#include "app/views/value_variant.h"

#include <QVariantMap>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

QList<QRectF> mosaicTiles(int count, double size) {
    // A count beyond the cases is pulled in: 7 gives four quarters, -1 no tiles. With 3 songs at
    // size 100, the first tile is 50 by 100 and the others 50 by 50 at x = 50.
    const int n = std::clamp(count, 0, kMosaicSongs);
    const double half = size / 2;
    switch (n) {
        case 0: return {};
        case 1: return {QRectF(0, 0, size, size)};
        case 2: return {QRectF(0, 0, half, size), QRectF(half, 0, half, size)};
        case 3: return {QRectF(0, 0, half, size), QRectF(half, 0, half, half), QRectF(half, half, half, half)};
        default:
            return {QRectF(0, 0, half, half), QRectF(half, 0, half, half), QRectF(0, half, half, half),
                    QRectF(half, half, half, half)};
    }
}

QString headerMosaicImage(const QString& url) {
    QString rewritten = url;
    rewritten.replace(u"w540-h225"_s, u"w225-h225"_s).replace(u"w60-h60"_s, u"w225-h225"_s);
    return loadableImageUrl(rewritten);
}

List songsOf(const Value& playlist) {
    if (!playlist.isMap()) {
        return List();
    }
    const Value& songs = playlist[u"songs"_s];
    return songs.isList() ? songs.toList() : List();
}

QVariantList LibraryRules::mosaicTiles(int count, double size) const {
    QVariantList tiles;
    // The qualifier is needed: the bare name would find this member, which hides the free
    // function.
    for (const QRectF& tile : app::mosaicTiles(count, size)) {
        tiles.append(tile);
    }
    return tiles;
}

QVariantList LibraryRules::mosaicSongs(const QVariant& songs) const {
    const Value list = fromVariant(songs);
    QVariantList shown;
    if (!list.isList()) {
        return shown;
    }
    for (const Value& song : list.toList()) {
        if (shown.size() == kMosaicSongs) {
            break;
        }
        // A skipped entry takes no place: a null followed by five maps still gives four songs.
        if (!song.isMap()) {
            continue;
        }
        shown.append(QVariantMap{{u"key"_s, song[u"videoId"_s].textOr()}, {u"url"_s, firstThumbnailUrl(song.toMap())}});
    }
    return shown;
}

QVariant PlaylistHeaderModel::playlist() const { return toVariant(playlist_); }

void PlaylistHeaderModel::setPlaylist(const QVariant& playlist) {
    playlist_ = fromVariant(playlist);
    // Read before the signal, as the songs and their count share its notification.
    songs_ = songsOf(playlist_);
    Q_EMIT playlistChanged();
}

QVariant PlaylistHeaderModel::songs() const { return toVariant(songs_); }

bool PlaylistHeaderModel::hasThumbnails() const { return playlist_.isMap() && !playlist_[u"thumbnails"_s].isNull(); }

void PlaylistHeaderModel::playAll() const {
    if (songs_.isEmpty()) {
        return;
    }
    List copy = List::withCapacity(songs_.size());
    for (const Value& song : songs_) {
        // An entry that is not a map stays in, so positions match the shown list.
        copy.append(song.isMap() ? Value(shallowCopy(song.toMap())) : song);
    }
    itemActions().playAll(std::move(copy), 0);
}

}  // namespace tunora::app
