#pragma once

// StoredSongsCubit: the base of the holders of a page that lists one box of
// song records (the favourites, the play history) and lets the user remove
// a record after confirming.
//
// The holder reads the box when made and again after its changes, at most
// once per pass of the event loop (a write of n keys sends n events), and
// publishes the records as a StoredSongListModel keyed by their box keys:
// rows kept stay where they are, so the list keeps its scroll position and
// an open swipe. Records that are not maps are left out.
//
// A removal names the box key captured when the swipe opened (a record's key
// need not be its "videoId"), never a row index: the list can re-sort while
// the confirm sheet is open. The sheet belongs to the program window and can
// outlive the page: once the holder is closed or gone a confirmation removes
// nothing.
//
// States: Loading (the initial one), Success, Error with the failure's text
// (a box that is not open; a failed read, which the next change of the box
// tries again).

#include "app/holders/page_cubit.h"
#include "app/views/stored_song_list_model.h"
#include "platform/async/once_per_pass.h"
#include "platform/async/task.h"
#include "platform/value/value.h"
#include "services/library/song_records.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace tunora::app {

class StoredSongsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A stored songs holder is made by its page")
    Q_PROPERTY(tunora::app::StoredSongListModel* songs READ songs CONSTANT)
    // {"songs": the records shown} (its Value), for the list's header.
    Q_PROPERTY(QVariant playlist READ playlist NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)

  public:
    ~StoredSongsCubit() override;

    StoredSongListModel* songs() const { return songs_; }
    QVariant playlist() const;
    int count() const { return songs_->rowCount(); }

    // Reads the box and publishes its records, unless the holder is closed.
    void emitState();
    // Deletes the key from the box; completes when the deletion is written.
    Task<> remove(QString key);
    // Asks with the confirm sheet, then removes `key` when the user
    // confirmed and the holder is still open.
    Q_INVOKABLE void askRemove(const QString& key);

  protected:
    enum class Order { KeyOrder, NewestFirst };
    // The records of `shelf`, followed until close().
    StoredSongsCubit(const char* category, services::SongShelf shelf, Order order, QObject* parent);

    void closing() override;

  private:
    void stopListening();

    Order order_;
    // Shared with a removal waiting for its confirm sheet, which may
    // outlive the holder (stopped by then, it calls nobody).
    std::shared_ptr<services::SongRecords> records_;
    OncePerPass republish_;
    StoredSongListModel* songs_;
    Value playlist_;
};

// The "updatedAt" a history record sorts by: its number, or 0 for anything
// else (absent, text, a record that is not a map).
double updatedAtOf(const Value& record);

}  // namespace tunora::app
