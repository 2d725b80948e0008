#include "app/pages/library/library_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "services/library/library_service.h"
#include "services/library/song_records.h"

#include <QVariantList>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const QString kId = u"id"_s;
const QString kKey = u"key"_s;
const QString kCount = u"count"_s;
const QString kRecord = u"record"_s;
const QString kFixedPrefix = u"fixed:"_s;
const QString kLibraryPrefix = u"library:"_s;

// The boxes the holder follows, in the order it subscribes to them.

// The entry of a map, or null for any other kind of value: records come from
// the store, where a restored backup may have put anything.
const Value& field(const Value& value, const QString& key) {
    return value.isMap() ? value.asMap().value(key) : Value::null();
}

bool isPredefined(const Value& record) {
    const Value& flag = field(record, u"isPredefined"_s);
    return flag.isBool() && flag.toBool();
}

// The "url" of the first entry of the map's "thumbnails", or "" when it has
// none (a record restored from a backup may lack them).
QString firstThumbnail(const Value& item) {
    const Value& thumbnails = field(item, u"thumbnails"_s);
    if (!thumbnails.isList() || thumbnails.asList().isEmpty()) {
        return {};
    }
    return field(thumbnails.asList().at(0), u"url"_s).textOr();
}

// The record's "songs" when it is a list; an empty list otherwise.
List songsOf(const Value& record) {
    const Value& songs = field(record, u"songs"_s);
    return songs.isList() ? songs.toList() : List();
}

}  // namespace

LibraryCardModel::LibraryCardModel(QObject* parent)
    : KeyedListModel([](const Value& row) { return row[kId].textOr(); }, parent) {}

void LibraryCardModel::setRows(List rows) { replaceRows(rows_, std::move(rows)); }

int LibraryCardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant LibraryCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) {
        return {};
    }
    const Value& row = rows_.at(index.row());
    const bool fixed = !row.toMap().contains(kRecord);
    const Value& record = row[kRecord];
    switch (role) {
        case CardKeyRole: return row[kKey].textOr();
        case KindRole: return fixed ? row[kKey].textOr() : u"library"_s;
        case TitleRole: return fixed ? QString() : field(record, u"title"_s).textOr();
        case OwnSubtitleRole: return !fixed && isPredefined(record) ? field(record, u"subtitle"_s).textOr() : QString();
        case CountRole:
            if (fixed) {
                return int(row[kCount].integerOrNone().value_or(0));
            }
            // An own playlist counts its songs; "songs" of another kind than a
            // list counts as none.
            if (isPredefined(record) || !record.toMap().contains(u"songs"_s)) {
                return -1;
            }
            return int(songsOf(record).size());
        case ImageRole:
            if (fixed) {
                return u"icon"_s;
            }
            if (isPredefined(record)) {
                return firstThumbnail(record).isEmpty() ? u"placeholder"_s : u"cover"_s;
            }
            return songsOf(record).isEmpty() ? u"placeholder"_s : u"mosaic"_s;
        case CoverRole: return fixed ? QString() : firstThumbnail(record).replace(u"w540-h225"_s, u"w512-h512"_s);
        case MosaicRole: {
            // A song list's Value, as PlaylistThumbnail reads its songs (a
            // plain list would reach it as a script array it cannot read).
            List tiles;
            if (fixed || isPredefined(record)) {
                return toVariant(Value(tiles));
            }
            const List songs = songsOf(record);
            for (qsizetype i = 0; i < songs.size() && i < 4; ++i) {
                // In a song's own shape, as the mosaic reads songs.
                const List thumbnails{Map{{u"url"_s, firstThumbnail(songs.at(i))}}};
                tiles.append(
                    Map{{u"videoId"_s, field(songs.at(i), u"videoId"_s).textOr()}, {u"thumbnails"_s, thumbnails}});
            }
            return toVariant(Value(tiles));
        }
        default: return {};
    }
}

QHash<int, QByteArray> LibraryCardModel::roleNames() const {
    return {{CardKeyRole, "cardKey"}, {KindRole, "kind"},   {TitleRole, "title"}, {OwnSubtitleRole, "ownSubtitle"},
            {CountRole, "count"},     {ImageRole, "image"}, {CoverRole, "cover"}, {MosaicRole, "mosaic"}};
}

LibraryCubit::LibraryCubit(QObject* parent)
    : PageCubit("LibraryCubit", parent),
      cards_(new LibraryCardModel(this)),
      republish_([this] { emitCurrentState(); }) {}

LibraryCubit::~LibraryCubit() {
    // The destructor closes without closing(): the listeners go here.
    closing();
}

void LibraryCubit::open() {
    if (opened_ || isClosed()) {
        return;
    }
    opened_ = true;
    try {
        library_ = &sl().get<services::LibraryService>();
        libraryToken_ = library_->addListener([this] { republish_.request(); });
        const auto follow = [this](services::SongShelf shelf) {
            return std::make_unique<services::SongRecords>(shelf, [this] { republish_.request(); });
        };
        favouriteRecords_ = follow(services::SongShelf::Favourites);
        downloadRecords_ = follow(services::SongShelf::Downloads);
        historyRecords_ = follow(services::SongShelf::PlayHistory);
    } catch (const std::exception& error) {
        // Whatever was subscribed stays until close(); with no library the
        // next change publishes the same failure.
        const QString text = describe(error);
        logFailure("Opening the library", text);
        publishError(text);
        return;
    }
    emitCurrentState();
}

void LibraryCubit::closing() {
    if (library_ != nullptr) {
        library_->removeListener(libraryToken_);
    }
    favouriteRecords_.reset();
    downloadRecords_.reset();
    historyRecords_.reset();
}

Value LibraryCubit::fixedCardOf(const QString& key, int count) const {
    for (const Value& row : cards_->rows()) {
        if (row[kId].textOr() == kFixedPrefix + key && row[kCount].integerOrNone() == count) {
            return row;
        }
    }
    return Map{{kId, kFixedPrefix + key}, {kKey, key}, {kCount, count}};
}

Value LibraryCubit::cardOf(const QString& key, const Value& record) const {
    return Map{{kId, kLibraryPrefix + key}, {kKey, key}, {kRecord, record}};
}

void LibraryCubit::emitCurrentState() {
    if (isClosed()) {
        return;
    }
    ++publishes_;
    try {
        if (library_ == nullptr || !favouriteRecords_ || !downloadRecords_ || !historyRecords_) {
            throw Error(u"The library is not open"_s);
        }
        // The songs the downloads page lists, whatever their status: the
        // card and the page count the same records.
        const int downloaded = int(downloadRecords_->listedDownloads());
        const Map& playlists = library_->playlists();
        const int favourites = int(favouriteRecords_->count());
        const int history = int(historyRecords_->count());

        // The rows shown already, by library key: a record that is the very
        // map shown keeps its row, so the view sees no change for it.
        QHash<QString, Value> shown;
        for (const Value& row : cards_->rows()) {
            if (row.toMap().contains(kRecord)) {
                shown.insert(row[kKey].textOr(), row);
            }
        }
        List rows = List::withCapacity(playlists.size() + 3);
        rows.append(fixedCardOf(u"favourites"_s, favourites));
        rows.append(fixedCardOf(u"downloads"_s, downloaded));
        rows.append(fixedCardOf(u"history"_s, history));
        // The service's map is in the box's key order.
        for (const auto& [key, record] : playlists) {
            if (!record.isMap()) {
                continue;
            }
            const auto it = shown.constFind(key);
            rows.append(it != shown.constEnd() && identical((*it)[kRecord], record) ? *it : cardOf(key, record));
        }
        favourites_ = favourites;
        downloads_ = downloaded;
        history_ = history;
        cards_->setRows(std::move(rows));
        publishSuccess();
    } catch (const std::exception& error) {
        const QString text = describe(error);
        logFailure("Reading the library", text);
        publishError(text);
    }
}

Value LibraryCubit::rowAt(int index) const {
    const List& rows = cards_->rows();
    return index >= 0 && index < rows.size() ? rows.at(index) : Value();
}

void LibraryCubit::tap(int index) {
    const Value row = rowAt(index);
    if (!row.isMap() || isClosed()) {
        return;
    }
    const QString key = row[kKey].textOr();
    if (!row.toMap().contains(kRecord)) {
        itemActions().push(u"/saved/"_s + key + u"_page"_s, Value());
        return;
    }
    const Value& record = row[kRecord];
    if (!isPredefined(record)) {
        itemActions().push(u"/saved/playlist_details"_s, Map{{u"playlistkey"_s, key}});
        return;
    }
    // The service would read a missing body as a request for the home feed:
    // a saved page without an endpoint opens nothing.
    const Value& endpoint = field(record, u"endpoint"_s);
    if (!endpoint.isMap()) {
        log().warning(u"The saved page "_s + key + u" has no endpoint to open"_s);
        return;
    }
    itemActions().push(u"/browse"_s, Map{{u"endpoint"_s, endpoint}});
}

void LibraryCubit::secondaryTap(int index) {
    const Value row = rowAt(index);
    if (!row.isMap() || !row.toMap().contains(kRecord) || isClosed()) {
        return;
    }
    const Map record = row[kRecord].toMap();
    const bool hasVideoId = !record[u"videoId"_s].isNull();
    if (!hasVideoId && !record[u"playlistId"_s].isNull()) {
        itemActions().openPlaylistWindow(record);
    } else if (!isPredefined(record)) {
        // The window knows an own playlist by its library key.
        Map copy = record.deepCopy();
        copy.insert(u"playlistId"_s, row[kKey].textOr());
        itemActions().openPlaylistWindow(copy);
    }
}

}  // namespace tunora::app
