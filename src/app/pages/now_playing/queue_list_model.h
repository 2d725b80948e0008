#pragma once

// QueueListModel: the queue drawer's rows, one per entry of the audio
// player's queue, keyed by the entry's identity (so a song queued twice is
// two rows, and a row keeps its delegate while the queue changes around
// it). It follows MediaPlayer::currentTrackStream; the current entry (the
// record's index, or 0 while none is known) is marked.
//
// Every action names its entry by identity and finds the entry's position
// in the audio player's queue at the moment it runs: the stream delivers a
// pass later, so a position taken from the rows may already name another
// song, or none. An entry that is no longer queued is left alone. A moved or
// removed row changes in the list at once; the next record of the stream
// reconciles it with what the player did.

#include "app/views/keyed_list_model.h"
#include "platform/async/stream.h"
#include "services/media_player/media_player.h"

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tunora::app {

class QueueListModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY currentRowChanged)

  public:
    enum Role {
        IdentityRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        ThumbnailRole,
        SongKeyRole,
        HasItemRole,
        CurrentRole,
    };

    // Follows the playback service in sl() (nothing without one).
    explicit QueueListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }
    int currentRow() const { return currentRow_; }

    // Where a row dragged from `from` and dropped at `drop` (a position in
    // the list before the drag; the row count for below the last row) goes.
    static int dropTarget(int from, int drop);

    // Plays the entry from its start.
    Q_INVOKABLE void play(const QString& identity);
    // Moves the entry dropped at `drop` (a position in the rows shown).
    Q_INVOKABLE void move(const QString& identity, int drop);
    // Removes the entry; false when it stays (the player refused, or it is
    // no longer queued), and its row with it.
    Q_INVOKABLE bool remove(const QString& identity);
    // The row of an entry in the list shown, or -1.
    Q_INVOKABLE int rowOf(const QString& identity) const;

  Q_SIGNALS:
    void countChanged();
    void currentRowChanged();

  private:
    void show(const services::CurrentTrack& track);
    void showRows(List next);
    // Where in the audio player's queue now the entry at `from` goes when its
    // row is dropped at `drop` (a position in the rows shown).
    int queueTarget(const QString& identity, int drop, int from) const;
    // The entry's position in the audio player's queue now, or none.
    std::optional<int> queued(const QString& identity) const;

    services::MediaPlayer* player_ = nullptr;
    std::optional<ValueStream<services::CurrentTrack>> stream_;
    Subscription subscription_;
    List rows_;
    int currentRow_ = 0;
};

}  // namespace tunora::app
