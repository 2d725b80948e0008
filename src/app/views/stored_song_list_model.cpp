/*
 * Wraps each stored song in a small row map and hands the rows to ItemListModel, which is given
 * storeKeyOf() to tell them apart. setSongs() builds the rows and reuses maps from rows_, the
 * previous list; itemAt() unwraps them again, so data(), songsCopy() and tap() work on the song
 * rather than on its wrapper.
 */
#include "app/views/stored_song_list_model.h"

#include "app/views/item_actions.h"
#include "app/views/value_variant.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kKey = u"key"_s;
const QString kSong = u"song"_s;

QString storeKeyOf(const Value& row) { return row.isMap() ? row[kKey].textOr() : QString(); }

}  // namespace

StoredSongListModel::StoredSongListModel(QObject* parent) : ItemListModel(storeKeyOf, parent) {}

void StoredSongListModel::setSongs(const List& songs, const QStringList& keys) {
    QHash<QString, Map> kept;
    kept.reserve(songs.size());
    List rows = List::withCapacity(songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Value& song = songs.at(i);
        if (!song.isMap()) {
            continue;
        }
        // `i` counts the songs as given, so an entry left out above does not shift the keys of
        // those after it.
        const QString key = i < keys.size() ? keys.at(i) : itemKey(song);
        Map row;
        const auto shown = rows_.constFind(key);
        // Reusing the map needs both the same key and the identical song; otherwise the row gets a
        // new map.
        if (shown != rows_.constEnd() && identical(shown->value(kSong), song)) {
            row = *shown;
        } else {
            row = Map{{kKey, key}, {kSong, song}};
        }
        // For two songs under one key both rows are shown, but only the later map is kept for the
        // next call.
        kept.insert(key, row);
        rows.append(row);
    }
    // Replaced only after the loop, which still looks up the old rows.
    rows_ = std::move(kept);
    setItems(std::move(rows));
}

List StoredSongListModel::songsCopy() const {
    List copy = List::withCapacity(items().size());
    for (qsizetype i = 0; i < items().size(); ++i) {
        // One copy per row, so a row number means the same song in the copy as on screen; tap()
        // relies on this.
        copy.append(shallowCopy(itemAt(int(i))));
    }
    return copy;
}

Map StoredSongListModel::itemAt(int row) const {
    if (row < 0 || row >= items().size()) {
        return Map();
    }
    const Value& song = items().at(row)[kSong];
    return song.isMap() ? song.toMap() : Map();
}

QVariant StoredSongListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= items().size()) {
        return {};
    }
    switch (role) {
        case StoreKeyRole: return storeKeyOf(items().at(index.row()));
        case SongRole: return toVariant(itemAt(index.row()));
        default: return ItemListModel::data(index, role);
    }
}

QHash<int, QByteArray> StoredSongListModel::roleNames() const {
    QHash<int, QByteArray> names = ItemListModel::roleNames();
    names.insert(StoreKeyRole, "storeKey");
    names.insert(SongRole, "song");
    return names;
}

void StoredSongListModel::tap(int row) {
    if (!playsList_) {
        ItemListModel::tap(row);
        return;
    }
    if (row >= 0 && row < items().size()) {
        itemActions().playAll(songsCopy(), row);
    }
}

}  // namespace tunora::app
