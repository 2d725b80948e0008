/*
 * Serves a list of item maps to QML and turns gestures on its rows into actions. Roles and
 * gestures read a row through itemAt(), which a subclass may override, and leave decisions to the
 * rule functions; the gesture methods then turn the resulting enum value into a call on
 * itemActions(). rowRules_ switches rows between shelf and search rules, while cards have a single
 * set. A chart row takes a longer path: its search runs on as a coroutine after the tap has
 * returned.
 */
#include "app/views/item_list_model.h"

#include "app/views/item_actions.h"
#include "app/views/qml_guard.h"
#include "app/views/value_variant.h"

#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

ItemListModel::ItemListModel(List items, QObject* parent) : KeyedListModel(itemKey, parent), items_(std::move(items)) {}

ItemListModel::ItemListModel(KeyOf keyOf, QObject* parent) : KeyedListModel(std::move(keyOf), parent) {}

void ItemListModel::setItems(List items) { replaceRows(items_, std::move(items)); }

void ItemListModel::setRowRules(RowRules rules) {
    if (rowRules_ == rules) {
        return;
    }
    // The new rules must be in place before the signal, since a view may read data() while
    // handling it. The signal names no roles, which means all of them. An empty list has no first
    // or last row to name, hence the test.
    rowRules_ = rules;
    if (!items_.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(items_.size()) - 1));
    }
}

// The last row of an insertion is inclusive: from 10 with a size of 12 announces rows 10 and 11.
// When nothing was added, no empty range is announced.
void ItemListModel::itemsAppended(qsizetype from) {
    const qsizetype to = items_.size();
    if (to <= from) {
        return;
    }
    beginInsertRows(QModelIndex(), int(from), int(to - 1));
    endInsertRows();
}

// The list is flat: a valid parent is itself a row, and rows have no children.
int ItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

// A row out of range and an entry that is not a map both become an empty map, for which the rule
// functions give their defaults.
Map ItemListModel::itemAt(int row) const {
    if (row < 0 || row >= items_.size() || !items_.at(row).isMap()) {
        return Map();
    }
    return items_.at(row).toMap();
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const {
    // Only the position is tested here. An entry that is not a map still answers, with an empty
    // title and an aspect ratio of 1, for example.
    if (!index.isValid() || index.row() >= items_.size()) {
        return {};
    }
    const Map item = itemAt(index.row());
    const bool search = rowRules_ == RowRules::Search;
    switch (role) {
        case TitleRole: return item.value(u"title"_s).textOr();
        case SubtitleRole: return search ? item.value(u"subtitle"_s).textOr() : songTileSubtitle(item);
        case CardSubtitleRole: return cardSubtitle(item);
        case ThumbnailRole: {
            const Value& thumbnails = item.value(u"thumbnails"_s);
            return thumbnails.isList() && !thumbnails.toList().isEmpty() ? thumbnails[0][u"url"_s].textOr() : QString();
        }
        case RowThumbnailRole: return search ? searchTileThumbnail(item) : songTileThumbnail(item);
        case RowImageRadiusRole: return search ? searchTileImageRadius(item) : 3;
        case PlaysRole: return has(item, u"videoId"_s);
        case RowImageHeightRole: return songTileImageHeight(item);
        case AspectRatioRole: return aspectRatio(item);
        case ExplicitRole: {
            const Value& flag = item.value(u"explicit"_s);
            return flag.isBool() && flag.toBool();
        }
        case TypeRole: return item.value(u"type"_s).textOr();
        case BrowsesRole: return leadsToBrowse(item);
        case DescriptionRole: return episodeDescription(item);
        default: return {};
    }
}

QHash<int, QByteArray> ItemListModel::roleNames() const {
    return {
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {CardSubtitleRole, "cardSubtitle"},
        {ThumbnailRole, "thumbnail"},
        {RowThumbnailRole, "rowThumbnail"},
        {RowImageHeightRole, "rowImageHeight"},
        {AspectRatioRole, "aspectRatio"},
        {ExplicitRole, "explicit"},
        {TypeRole, "type"},
        {BrowsesRole, "browses"},
        {DescriptionRole, "description"},
        {RowImageRadiusRole, "rowImageRadius"},
        {PlaysRole, "plays"},
    };
}

namespace {

const Logger& log() {
    static const Logger logger("ItemList");
    return logger;
}

// A stored record can hold an "endpoint" of any shape (a restored backup):
// the browse page reads a missing body as the home feed, so only a map opens
// a page.
void openBrowse(const Map& item) {
    const Value& endpoint = item.value(u"endpoint"_s);
    if (endpoint.isMap()) {
        itemActions().push(u"/browse"_s, Map{{u"endpoint"_s, endpoint}});
    }
}

void openWindow(LongPress kind, const Map& item) {
    switch (kind) {
        case LongPress::SongWindow: itemActions().openSongWindow(item); break;
        case LongPress::PlaylistWindow: itemActions().openPlaylistWindow(item); break;
        case LongPress::None: break;
    }
}

}  // namespace

void ItemListModel::tap(int row) {
    guarded(log(), "A tap on a row", [&] {
        // The range test cannot be left to itemAt(): under the shelf rules an empty map means
        // Play, so a tap outside the list would start an empty song.
        if (row < 0 || row >= items_.size()) {
            return;
        }
        const Map item = itemAt(row);
        const TileTap action = rowRules_ == RowRules::Search ? searchTileTap(item) : songTileTap(item);
        switch (action) {
            case TileTap::Browse: openBrowse(item); break;
            // The coroutine takes the item by value, so it keeps its own while it waits for the
            // search after this method has returned.
            case TileTap::ChartSearch: detach(playChartRow(item), "playing a chart row"); break;
            // The player gets a map of its own, so keys it sets do not appear in the row.
            case TileTap::Play: itemActions().playSong(shallowCopy(item)); break;
            case TileTap::None: break;
        }
    });
}

void ItemListModel::longPress(int row) {
    guarded(log(), "A long press on a row", [&] {
        // No range test is needed: an empty map has neither "videoId" nor "endpoint", which gives
        // LongPress::None under both sets of rules.
        const Map item = itemAt(row);
        openWindow(rowRules_ == RowRules::Search ? searchTileLongPress(item) : songTileLongPress(item), item);
    });
}

void ItemListModel::cardTap(int row) {
    guarded(log(), "A tap on a card", [&] {
        // As in tap(), an empty map would count as Play, so a missing row must be stopped here.
        if (row < 0 || row >= items_.size()) {
            return;
        }
        const Map item = itemAt(row);
        // The namespace is written out because the method of the same name hides the free
        // function.
        switch (app::cardTap(item)) {
            case CardTap::ChartDetails: itemActions().push(u"/chart_details"_s, item.value(u"chartUrl"_s)); break;
            case CardTap::Browse: openBrowse(item); break;
            case CardTap::Play: itemActions().playSong(shallowCopy(item)); break;
        }
    });
}

void ItemListModel::cardLongPress(int row) {
    // A missing row gives an empty map and thus LongPress::None, so nothing opens.
    guarded(log(), "A long press on a card", [&] { openWindow(app::cardLongPress(itemAt(row)), itemAt(row)); });
}

Task<> playChartRow(Map item) {
    // Each tap makes the taps before it stale: their searches may answer
    // later than the newest one, and must not play over it.
    static std::uint64_t newestTap = 0;
    // Counted before the title is tested, so even a tap that searches nothing retires the earlier
    // ones. If tap 1 is waiting when tap 2 arrives, newestTap is 2, and the answer to tap 1 finds
    // 1 != 2 and ends without playing or showing a message.
    const std::uint64_t tap = ++newestTap;
    ItemActions& actions = itemActions();
    const QString title = item.value(u"title"_s).textOr();
    if (title.trimmed().isEmpty()) {
        // Nothing to search for: the artist alone would find some other song.
        actions.showMessage(u"Song not found"_s);
        co_return;
    }
    actions.showMessage(u"Searching and playing "_s + title + u"..."_s);
    const QString query = chartQuery(item);
    Map answer;
    try {
        answer = co_await actions.searchSongs(query);
    } catch (const std::exception&) {
        // A stale failure stays silent, so its message does not cover that of the newer tap.
        if (tap == newestTap) {
            actions.showMessage(u"Error playing song"_s);
        }
        co_return;
    }
    if (tap != newestTap) {
        co_return;
    }
    // The song played is the first entry of the first section; later sections are not tried. The
    // shape is checked at each level, so an empty answer, as after a transport failure, falls
    // through to "Song not found".
    const Value& sections = answer.value(u"sections"_s);
    if (sections.isList() && !sections.toList().isEmpty() && sections[0].isMap()) {
        const Value& contents = sections[0][u"contents"_s];
        if (contents.isList() && !contents.toList().isEmpty() && contents[0].isMap()) {
            actions.playSong(shallowCopy(contents[0].toMap()));
            co_return;
        }
    }
    actions.showMessage(u"Song not found"_s);
}

}  // namespace tunora::app
