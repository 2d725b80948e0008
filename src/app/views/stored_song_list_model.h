#pragma once

// StoredSongListModel: the rows of a stored list of songs (a box's records,
// a playlist's songs), each under the key it is stored by. The rows are
// matched by that key when the list changes, so a row keeps its place on
// screen and an open swipe stays with its song; a removal names the key,
// which need not be the song's "videoId" (a record restored from a backup
// may sit under another key).
//
// Each row is a small map {"key", "song"} of its own; a row whose key and
// song are those of the list shown before keeps its map, so only rows whose
// song is another map change. The songs are the stored maps themselves;
// whatever goes to the player is a new list of copies.

#include "app/views/item_list_model.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QStringList>

namespace tunora::app {

class StoredSongListModel : public tunora::app::ItemListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Stored song lists are made by their page's holder")

  public:
    enum StoredRole {
        StoreKeyRole = PlaysRole + 1,  // the key the song is stored under
        SongRole,                      // the song's Value (see value_variant.h)
    };

    explicit StoredSongListModel(QObject* parent = nullptr);

    // Shows these songs, the song at i under keys[i]; a missing key reads
    // as the song's itemKey(). Songs that are not maps are left out.
    void setSongs(const List& songs, const QStringList& keys = {});
    // The songs shown, in order, as a new list of copies.
    List songsCopy() const;
    // A tap plays the whole list from the row, rather than the row's song
    // alone.
    void setPlaysList(bool playsList) { playsList_ = playsList; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void tap(int row) override;

  protected:
    Map itemAt(int row) const override;

  private:
    // The row maps shown, by key, kept for the next list.
    QHash<QString, Map> rows_;
    bool playsList_ = false;
};

}  // namespace tunora::app
