#pragma once

// DownloadPlaylistCubit: the state holder of one downloaded collection's
// page, given by its id in the route's extra {"playlistId"}. It follows the
// manager's collections, so songs added, removed or changing status show at
// once, and keeps the songs as rows keyed by video id (an open swipe stays
// on a republish).
//
// load() publishes, then starts the file check once: the manager marks
// "DELETED" each song of the collection that is "DOWNLOADED" and whose file
// is not found (services' FileStorage::downloadedFile: a file moved with the
// music folder is found again and named from there on), in one batch.
// A check still running after the page has gone goes on storing.
//
// States: Loading (the initial state), Success (the collection) and Error
// ("Playlist not available": no collection of that id, now; it turns back
// into the list when one exists again).

#include "app/holders/page_cubit.h"
#include "app/views/download_rows.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariant>

namespace tunora::app {

class DownloadPlaylistCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    // The extra is {"playlistId": the collection id}.
    Q_PROPERTY(QString playlistId READ playlistId NOTIFY extraChanged)
    Q_PROPERTY(QString title READ title NOTIFY published)
    Q_PROPERTY(QString type READ type NOTIFY published)
    Q_PROPERTY(int songCount READ songCount NOTIFY published)
    Q_PROPERTY(QStringList thumbnails READ thumbnails NOTIFY published)
    Q_PROPERTY(tunora::app::DownloadRowModel* songs READ songs CONSTANT)

  public:
    // The manager comes from the service registry.
    explicit DownloadPlaylistCubit(QObject* parent = nullptr);

    QString playlistId() const { return playlistId_; }
    QString title() const;
    QString type() const;
    int songCount() const { return songs_->count(); }
    QStringList thumbnails() const;
    DownloadRowModel* songs() const { return songs_; }
    const Map& collection() const { return collection_; }

    // Publishes, then starts the file check.
    Q_INVOKABLE void load();
    Q_INVOKABLE void emitState();
    // The file check over the collection's songs as they are now.
    Task<> verifyPlaylistIntegrity();

    Q_INVOKABLE void playAll();
    // A row's tap: plays the song's file, when it is "DOWNLOADED".
    Q_INVOKABLE void play(int row);
    // A row's long press or right click: the song window, under the same
    // condition.
    Q_INVOKABLE void openSongWindow(int row);
    // A lost song's refresh button: the manager fetches it again.
    Q_INVOKABLE void redownload(int row);
    // The swipe's Remove: asks with the confirm sheet, then takes the song
    // of `videoId` (the key the swipe captured) out of this collection.
    Q_INVOKABLE void remove(const QString& videoId);
    Task<> removeTask(QString videoId);
    // The header's menu button: the collection's sheet.
    Q_INVOKABLE void openSheet();

    // Whether a row's song plays and opens its window: it has a video id
    // and its status is "DOWNLOADED".
    static bool playable(const Map& song);

  protected:
    bool readExtra(const QVariant& extra) override;
    void begin() override { load(); }
    void closing() override;

  private:
    QString playlistId_;
    Map collection_;
    DownloadRowModel* songs_;
    DownloadManagerHold hold_;
};

}  // namespace tunora::app
