#pragma once

// The rules of the library's shared views: the mosaic of a list's first
// covers (PlaylistThumbnail, the playlist header) and the header's reading
// of a playlist map. Plain functions, for QML through LibraryRules and
// PlaylistHeaderModel ("Tunora.Views").
//
// A playlist map comes from the store, and a restored backup can hold any
// shape: "songs" that is not a list reads as no songs (a count of 0, the
// placeholder), and a song without thumbnails has no picture address.

#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariant>

namespace tunora::app {

// At most this many songs make a mosaic.
inline constexpr int kMosaicSongs = 4;

// The tiles of a mosaic of `count` songs in a square of `size`, in song
// order: one song fills it; two stand side by side at full height; with
// three the first fills the left half and the others stack in the right
// half; four or more give the first four as quarters. None for no song.
QList<QRectF> mosaicTiles(int count, double size);

// The header mosaic's picture address: "w540-h225" and then "w60-h60" made
// "w225-h225"; "" for an address that is not loadable.
QString headerMosaicImage(const QString& url);

// The map's "songs" when it is a list, else an empty list.
List songsOf(const Value& playlist);

class LibraryRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // mosaicTiles() as QML rects.
    Q_INVOKABLE QVariantList mosaicTiles(int count, double size) const;
    // The songs a mosaic shows, the first four maps of `songs` (a song
    // list's Value): each {"key": its "videoId", "url": its first
    // thumbnail's address or ""}.
    Q_INVOKABLE QVariantList mosaicSongs(const QVariant& songs) const;
    Q_INVOKABLE QString headerImage(const QString& url) const { return headerMosaicImage(url); }
};

// The playlist header's reading of its map ({"songs": a list} from the
// favourites page, a playlist's record from its page) and its one action.
class PlaylistHeaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The map's Value (see value_variant.h).
    Q_PROPERTY(QVariant playlist READ playlist WRITE setPlaylist NOTIFY playlistChanged)
    // The songs' list Value, empty when "songs" is not a list.
    Q_PROPERTY(QVariant songs READ songs NOTIFY playlistChanged)
    Q_PROPERTY(int songCount READ songCount NOTIFY playlistChanged)
    Q_PROPERTY(bool hasThumbnails READ hasThumbnails NOTIFY playlistChanged)

  public:
    using QObject::QObject;

    QVariant playlist() const;
    void setPlaylist(const QVariant& playlist);
    QVariant songs() const;
    int songCount() const { return int(songs_.size()); }
    bool hasThumbnails() const;

    // The songs from the first, as a new list of copies: the player never
    // gets the list the store holds.
    Q_INVOKABLE void playAll() const;

  Q_SIGNALS:
    void playlistChanged();

  private:
    Value playlist_;
    List songs_;
};

}  // namespace tunora::app
