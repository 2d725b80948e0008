#pragma once

// PlaylistDetailsCubit: the state holder of a playlist of the user's, by its
// key in the library ("CSTMPL" + its creation time). It reads the record
// through the library service and again after every change the service
// reports (any change of the library: a song added to this playlist shows at
// once, a deleted record turns the page into "Playlist not available").
//
// States: Loading (the initial one), Success with the record, Error with
// "Playlist not available" when the key has no record (missing() is true),
// or with the failure's text.
//
// A removal acts on the song row captured when the swipe opened, by
// identity: the holder finds that very map among its record's "songs", so a
// playlist holding one song twice loses exactly the swiped one. The confirm
// sheet belongs to the program window; once the holder is closed or gone a
// confirmation removes nothing. The service's message shows however late it
// answers.

#include "app/holders/page_cubit.h"
#include "app/views/stored_song_list_model.h"
#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tunora::services {
class LibraryService;
}

namespace tunora::app {

class PlaylistDetailsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    // The extra is {"playlistkey": the library key}; read once, when the
    // holder begins.
    Q_PROPERTY(QString playlistKey READ playlistKey NOTIFY extraChanged)
    // The record's "title" ("" when it has no text title).
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    // The record's Value, for the header.
    Q_PROPERTY(QVariant playlist READ playlist NOTIFY stateChanged)
    Q_PROPERTY(bool missing READ missing NOTIFY stateChanged)
    Q_PROPERTY(tunora::app::StoredSongListModel* songs READ songs CONSTANT)

  public:
    explicit PlaylistDetailsCubit(QObject* parent = nullptr);
    // A holder of the playlist under `key`; it reads the record at once.
    explicit PlaylistDetailsCubit(QString key, QObject* parent = nullptr);
    ~PlaylistDetailsCubit() override;

    QString playlistKey() const { return key_; }
    QString title() const;
    QVariant playlist() const;
    const Value& record() const { return record_; }
    bool missing() const { return missing_; }
    StoredSongListModel* songs() const { return songs_; }

    // Reads the record and publishes it, unless the holder is closed.
    void emitState();
    // The library's message for removing this very song map from the
    // playlist.
    Task<QString> removeSong(Map song);
    // Asks with the confirm sheet, then removes the song (the row's Value)
    // when the user confirmed and the holder is still open, and shows the
    // library's message.
    Q_INVOKABLE void askRemove(const QVariant& song);

  protected:
    bool readExtra(const QVariant& extra) override;
    void begin() override { listen(); }
    void closing() override;

  private:
    void listen();
    void stopListening();
    Task<> confirmThenRemove(Ticket ticket, Map song);

    QString key_;
    bool started_ = false;
    services::LibraryService* library_ = nullptr;
    std::uint64_t token_ = 0;
    Value record_;
    bool missing_ = false;
    StoredSongListModel* songs_;
};

}  // namespace tunora::app
