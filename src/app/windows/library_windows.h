#pragma once

// The C++ side of the artists, add-to-playlist and create-playlist windows.
// Each library call runs in a task of its own, which shows the library's
// message on the program window however late it answers; the window is told
// (finished()) only while it is there.

#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace tunora::app {

// The artists window: one row per artist entry ("name", "endpoint").
class ArtistsWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The artist entries' List (see value_variant.h).
    Q_PROPERTY(QVariant artists READ artists WRITE setArtists NOTIFY artistsChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY artistsChanged)

  public:
    using QObject::QObject;

    QVariant artists() const;
    void setArtists(const QVariant& artists);
    QStringList names() const;

    // Goes to the artist's page, replacing the current location. An entry
    // without an endpoint has no page: nothing happens.
    Q_INVOKABLE void open(int index);

  Q_SIGNALS:
    void artistsChanged();

  private:
    List artists_;
};

// The address of an own playlist's artwork in the add-to-playlist row: the
// first thumbnail's, with "w540-h225" asked as "w60-h60"; "" without one.
QString playlistRowArtwork(const Map& playlist);
// Whether one of the playlist's "songs" has the song's "videoId".
bool playlistHoldsSong(const Map& playlist, const Map& song);

// The add-to-playlist window's list: the user's own playlists, read once
// when the song is set, in the library's order.
class AddToPlaylistModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant song READ song WRITE setSong NOTIFY songChanged)

  public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, SongCountRole, ArtworkRole, HoldsSongRole };

    using QAbstractListModel::QAbstractListModel;

    QVariant song() const;
    void setSong(const QVariant& song);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds the song to the row's playlist; false (and nothing asked) for a
    // row that holds the song already.
    Q_INVOKABLE bool add(int row);
    // The create-playlist window for this song.
    Q_INVOKABLE void createPlaylist();

  Q_SIGNALS:
    void songChanged();
    // The library answered (its message is showing).
    void finished();

  private:
    struct Row {
        QString key;
        Map playlist;
        bool holdsSong;
    };
    Map song_;
    std::vector<Row> rows_;
};

// The create-playlist window: creates an own playlist, with the window's
// song in it when it has one.
class CreatePlaylistModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The song's Value, or nothing.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)

  public:
    using QObject::QObject;

    QVariant item() const;
    void setItem(const QVariant& item);

    // The name as typed; a blank one is the library's to refuse.
    Q_INVOKABLE void create(const QString& name);

  Q_SIGNALS:
    void itemChanged();
    void finished();

  private:
    Value item_;
};

}  // namespace tunora::app
