/*
 * Turns the download manager's records and collections into rows for QML lists. New content is
 * swapped in by key through replaceRows(), and data() reads the requested field from the stored
 * maps. Song rows have a second path: progress notifiers mark video ids in dirty_, the frame_
 * timer gathers them, and flushProgress() tells the view which rows to read again. The progress
 * source has to be set before setRows(), the one place from which it is consulted.
 */
#include "app/views/download_rows.h"

#include "app/registry/service_locator.h"
#include "app/views/item_rules.h"
#include "app/views/value_variant.h"
#include "services/downloads/download_manager.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// A row that is not a map gets the empty id, which follow() passes over.
QString videoIdOf(const Value& row) { return row.isMap() ? row[u"videoId"_s].textOr() : QString(); }

QString collectionIdOf(const Value& row) { return row.isMap() ? row[u"id"_s].textOr() : QString(); }

// The manager's "unknown size" and anything outside 0 to 1.
bool unknown(double value) { return std::isnan(value) || value < 0.0; }

}  // namespace

// ---- DownloadRowModel

DownloadRowModel::DownloadRowModel(QObject* parent) : KeyedListModel(videoIdOf, parent) {
    // Single-shot, so the first change opens an interval and later ones join it: ten reports
    // within 16 ms lead to one push.
    frame_.setSingleShot(true);
    frame_.setInterval(kFrameMs);
    connect(&frame_, &QTimer::timeout, this, &DownloadRowModel::flushProgress);
}

DownloadRowModel::~DownloadRowModel() {
    // The listeners capture this model, while the shared notifiers may live on after it, so each
    // one has to be removed here.
    for (auto& [videoId, followed] : followed_) {
        followed.notifier->removeListener(followed.token);
    }
}

void DownloadRowModel::setRows(List rows) {
    const int before = count();
    // Followed before they are inserted, so that a row reads where its
    // transfer stands now: a held transfer may not report again for a while.
    follow(rows);
    replaceRows(rows_, std::move(rows));
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

void DownloadRowModel::follow(const List& rows) {
    QSet<QString> shown;
    for (const Value& row : rows) {
        const QString videoId = videoIdOf(row);
        // Rows that repeat an id share one listener; flushProgress() still updates each of them.
        if (videoId.isEmpty() || shown.contains(videoId)) {
            continue;
        }
        shown.insert(videoId);
        const std::shared_ptr<Progress> notifier = progressOf_ ? progressOf_(videoId) : nullptr;
        const auto found = followed_.find(videoId);
        // An unchanged notifier keeps its listener. Followed notifiers are not null, so a transfer
        // that has ended, now looked up as null, falls through and is dropped.
        if (found != followed_.end() && found->second.notifier == notifier) {
            continue;
        }
        if (found != followed_.end()) {
            unfollow(videoId);
            dirty_.insert(videoId);  // the bar goes back to rest
        }
        if (notifier) {
            // The listener only notes the id and leaves the view alone. The id is captured by
            // value because the row it came from may be replaced before the next report.
            const ChangeNotifier::Token token = notifier->addListener([this, videoId] {
                dirty_.insert(videoId);
                if (!frame_.isActive()) {
                    frame_.start();
                }
            });
            followed_[videoId] = Followed{notifier, token};
        }
    }
    // Ids no longer among the rows are let go. erase() returns the next entry, so the iterator
    // advances in only one of the branches.
    for (auto it = followed_.begin(); it != followed_.end();) {
        if (shown.contains(it->first)) {
            ++it;
        } else {
            it->second.notifier->removeListener(it->second.token);
            it = followed_.erase(it);
        }
    }
    // A notifier that was just dropped will not report again, so the timer is started here for the
    // ids marked above.
    if (!dirty_.isEmpty() && !frame_.isActive()) {
        frame_.start();
    }
}

void DownloadRowModel::unfollow(const QString& videoId) {
    const auto found = followed_.find(videoId);
    if (found != followed_.end()) {
        found->second.notifier->removeListener(found->second.token);
        followed_.erase(found);
    }
}

void DownloadRowModel::flushProgress() {
    // A direct call may come before the timer fires; stopping it avoids a second, empty run.
    frame_.stop();
    if (dirty_.isEmpty()) {
        return;
    }
    // The set is emptied before signalling, so a change reported while a slot runs is kept for the
    // next push instead of being lost.
    const QSet<QString> dirty = std::exchange(dirty_, {});
    for (int row = 0; row < count(); ++row) {
        if (dirty.contains(videoIdOf(rows_.at(row)))) {
            ++progressPushes_;
            Q_EMIT dataChanged(index(row), index(row), {ProgressRole, IndeterminateRole});
        }
    }
}

// Gives the raw value, which may be NaN or negative for an unknown size. Without a followed
// transfer it is 0, so the row counts as known and at rest.
double DownloadRowModel::progressOf(const QString& videoId) const {
    const auto found = followed_.find(videoId);
    return found == followed_.end() ? 0.0 : found->second.notifier->value();
}

Map DownloadRowModel::rowAt(int row) const {
    if (row < 0 || row >= count() || !rows_.at(row).isMap()) {
        return Map();
    }
    return rows_.at(row).toMap();
}

// The list is flat: a valid parent is a row, and rows have no children.
int DownloadRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DownloadRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const Map song = rowAt(index.row());
    switch (role) {
        case VideoIdRole: return song.value(u"videoId"_s).textOr();
        case TitleRole: return song.value(u"title"_s).textOr();
        case SubtitleRole: return songTileSubtitle(song);
        case StatusRole: return song.value(u"status"_s).textOr();
        case ThumbnailRole: return songTileThumbnail(song);
        case ImageHeightRole: return songTileImageHeight(song);
        case DescriptionRole: return episodeDescription(song);
        case ProgressRole: {
            const double value = progressOf(song.value(u"videoId"_s).textOr());
            // The unknown case is tested first because NaN compares false with both bounds and
            // would pass through the clamp. So 1.2 shows as 1.0, while NaN shows as 0 with the
            // indeterminate role true.
            return unknown(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
        }
        case IndeterminateRole: return unknown(progressOf(song.value(u"videoId"_s).textOr()));
        case RecordRole: return toVariant(song);
        default: return {};
    }
}

QHash<int, QByteArray> DownloadRowModel::roleNames() const {
    return {
        {VideoIdRole, "videoId"},         {TitleRole, "title"},         {SubtitleRole, "subtitle"},
        {StatusRole, "status"},           {ThumbnailRole, "thumbnail"}, {ImageHeightRole, "imageHeight"},
        {DescriptionRole, "description"}, {ProgressRole, "progress"},   {IndeterminateRole, "indeterminate"},
        {RecordRole, "record"},
    };
}

// ---- DownloadManagerHold

DownloadManagerHold::DownloadManagerHold(const Follow& follow, ChangeNotifier::Listener changed) {
    // Without a registered manager, manager() stays null and the listener is not attached, so a
    // page has to test the pointer before using it.
    if (!sl().has<services::DownloadManager>()) {
        return;
    }
    manager_ = &sl().get<services::DownloadManager>();
    listener_.listen(follow(*manager_), std::move(changed));
}

QString DownloadManagerHold::unavailableText() { return u"Downloads are not available"_s; }

// ---- DownloadCollectionModel

List orderedCollections(const Map& collections) {
    std::vector<Value> entries;
    entries.reserve(std::size_t(collections.size()));
    for (const Map::Entry& entry : collections) {
        // Entries that are not maps are left out, since the sort below reads fields of each one.
        if (entry.second.isMap()) {
            entries.push_back(entry.second);
        }
    }
    // Stable, so equal titles keep the order of the map. With the titles "apple" and "Zebra"
    // beside the loose songs, the result is the loose songs, "Zebra", "apple".
    std::stable_sort(entries.begin(), entries.end(), [](const Value& a, const Value& b) {
        const bool aSongs = a[u"id"_s] == Value(u"songs"_s);
        const bool bSongs = b[u"id"_s] == Value(u"songs"_s);
        if (aSongs != bSongs) {
            return aSongs;
        }
        // Code-unit order: upper case before lower case.
        return QString::compare(a[u"title"_s].textOr(), b[u"title"_s].textOr(), Qt::CaseSensitive) < 0;
    });
    List ordered;
    ordered.reserve(qsizetype(entries.size()));
    for (Value& entry : entries) {
        ordered.append(std::move(entry));
    }
    return ordered;
}

QStringList collectionThumbnails(const Map& collection) {
    const Value& songs = collection.value(u"songs"_s);
    if (!songs.isList()) {
        return {};
    }
    // The limit counts addresses found, not songs looked at: if the first of six playlist songs
    // has no picture, the second to fifth supply the four.
    const qsizetype most = collection.value(u"type"_s) == Value(u"ALBUM"_s) ? 1 : 4;
    QStringList urls;
    for (const Value& song : songs.toList()) {
        if (urls.size() >= most) {
            break;
        }
        const QString url = song.isMap() ? songTileThumbnail(song.toMap()) : QString();
        if (!url.isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

DownloadCollectionModel::DownloadCollectionModel(QObject* parent) : KeyedListModel(collectionIdOf, parent) {}

void DownloadCollectionModel::setCollections(const Map& collections) {
    const int before = count();
    // The collections are sorted before the swap, so a changed title can move a row while its id
    // still identifies it.
    replaceRows(rows_, orderedCollections(collections));
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

Map DownloadCollectionModel::collectionAt(int row) const {
    if (row < 0 || row >= count() || !rows_.at(row).isMap()) {
        return Map();
    }
    return rows_.at(row).toMap();
}

int DownloadCollectionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DownloadCollectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) {
        return {};
    }
    const Map collection = collectionAt(index.row());
    switch (role) {
        case CollectionIdRole: return collection.value(u"id"_s).textOr();
        case TitleRole: return collection.value(u"title"_s).textOr();
        case TypeRole: return collection.value(u"type"_s).textOr();
        case SongCountRole: {
            const Value& songs = collection.value(u"songs"_s);
            return songs.isList() ? int(songs.toList().size()) : 0;
        }
        // Worked out from the songs at each read rather than stored, so it follows the
        // collection's current map.
        case ThumbnailsRole: return collectionThumbnails(collection);
        case CollectionRole: return toVariant(collection);
        default: return {};
    }
}

QHash<int, QByteArray> DownloadCollectionModel::roleNames() const {
    return {
        {CollectionIdRole, "collectionId"}, {TitleRole, "title"},           {TypeRole, "type"},
        {SongCountRole, "songCount"},       {ThumbnailsRole, "thumbnails"}, {CollectionRole, "collection"},
    };
}

}  // namespace tunora::app
