/*
 * Downloads songs and keeps their records in the DOWNLOADS box. downloadSong() merges a request
 * into an existing record or asks downloadStart() for a slot; transfer() then fetches the stream,
 * saves the file and writes the status, and downloadNext() starts a waiting song. A change of the
 * box requests a run of refreshData(), which rebuilds the published records and collections from
 * it. Coroutines can outlive the manager, so they test the shared alive flag after a wait before
 * they touch a member again.
 */
#include "services/downloads/download_manager.h"

#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/core/log.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"
#include "youtube_unspool/services/audio_stream_client.h"
#include "youtube_unspool/youtube_unspool.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kQueued = u"QUEUED"_s;
const QString kDownloading = u"DOWNLOADING"_s;
const QString kDownloaded = u"DOWNLOADED"_s;
const QString kDeleted = u"DELETED"_s;
const QString kSongs = u"songs"_s;
// In bytes, 268,435,456. It caps the room reserved up front, not the length of a song.
constexpr std::int64_t kMaxReserve = 256 * 1024 * 1024;

// Thrown within a transfer and caught there: it ends as a log line and, if the record still
// exists, as the status DELETED.
class DownloadError : public Error {
  public:
    using Error::Error;
};

// Works on a copy, so that neither the caller's song nor a stored record changes. A status already
// present keeps its position in the map.
Map withStatus(const Map& song, const QString& status) {
    Map copy = copyOf(song);
    copy.insert(u"status"_s, status);
    return copy;
}

// The record's file, where it is now (FileStorage::downloadedFile).
std::optional<QString> fileOf(const Value& record) { return FileStorage::downloadedFile(record); }

// The last part of a stored path, after a slash or a backslash.
QString fileNameOf(const QString& path) {
    // lastIndexOf() gives -1 for a separator that is absent, so a path without one is returned
    // whole. For "a\b/c.m4a" the larger index is 3, and the name starts at 4: "c.m4a".
    return path.sliced(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
}

// Empty when the album is not a map or its name is not text. The record must be a map or null,
// since a lookup in any other kind throws.
QString albumName(const Value& record) {
    const Value& album = record[u"album"_s];
    return album.isMap() ? album[u"name"_s].textOr() : QString();
}

double timestampIn(const Value& record, const QString& collection) {
    // A lookup in null gives null again, so a missing collection or stamp falls through to 0.0 and
    // sorts before any positive stamp.
    const Value& stamp = record[u"playlists"_s][collection][u"timestamp"_s];
    return stamp.isNumber() ? stamp.toDouble() : 0.0;
}

}  // namespace

// Deep equality that ignores the entry order of maps at every depth. The order of a list still
// counts, but its declared element kind does not, unlike in operator==.
bool sameRegardlessOfOrder(const Value& a, const Value& b) {
    if (a.isMap() && b.isMap()) {
        const Map x = a.toMap();
        const Map y = b.toMap();
        // The equal sizes make a search in one direction enough: keys are unique, so when each key
        // of x is found in y, y can hold no others.
        if (x.size() != y.size()) {
            return false;
        }
        for (const Map::Entry& entry : x) {
            // find() and not value(), so that a missing key differs from a key that holds null.
            const Value* other = y.find(entry.first);
            if (other == nullptr || !sameRegardlessOfOrder(entry.second, *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.isList() && b.isList()) {
        const List x = a.toList();
        const List y = b.toList();
        if (x.size() != y.size()) {
            return false;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!sameRegardlessOfOrder(x[i], y[i])) {
                return false;
            }
        }
        return true;
    }
    // Reached by scalars and by two values of different kinds; the integer 3 and the double 3.0
    // stay unequal here.
    return a == b;
}

// Counts a coroutine the manager started for as long as it runs, and tells
// it whether the manager is still there.
struct DownloadManager::InFlight {
    // Takes its own hold on the flag, which therefore stays readable after the manager is
    // destroyed. From then on `manager` refers to nothing and must not be used.
    explicit InFlight(DownloadManager& owner) : manager(owner), alive(owner.alive_) {
        ++manager.inFlight_;
    }
    ~InFlight() {
        // The coroutine can end after the manager, and the counter went with it.
        if (*alive) {
            --manager.inFlight_;
        }
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    bool gone() const { return !*alive; }
    DownloadManager& manager;
    const std::shared_ptr<const bool> alive;
};

DownloadManager::DownloadManager(FileStorage& storage, SettingsManager& settings,
                                 devuduv::DEVuduv& client, Options options)
    : storage_(storage),
      settings_(settings),
      client_(client),
      options_(std::move(options)),
      box_(larder::Larder().box(u"DOWNLOADS"_s)),
      refresh_([this] { refreshData(); }) {
    // Called directly, so that the records and collections are there as soon as the constructor
    // returns; later runs go through refresh_.
    refreshData();
    // Listening first: the box tells only the listeners it has when a write
    // changes it, and the clean-up's first write can come before the
    // constructor returns.
    listenable_ = box_->listenable();
    listenerToken_ = listenable_->addListener([this] { refresh_.request(); });
    detach(cleanupDownloads(), "download clean-up");
}

DownloadManager::~DownloadManager() {
    *alive_ = false;
    // The callback captured `this`, so it must be removed while the manager's members still exist.
    listenable_->removeListener(listenerToken_);
}

std::shared_ptr<unspool::YoutubeUnspool> DownloadManager::unspool() {
    // Made at the first resolution and then used for all later ones.
    if (!unspool_) {
        unspool_ = std::make_shared<unspool::YoutubeUnspool>(options_.unspool);
    }
    return unspool_;
}

// A stored value that is not a map counts as no record. transfer() relies on this test to notice
// that a song was deleted while it ran.
bool DownloadManager::hasRecord(const QString& videoId) const { return box_->get(videoId).isMap(); }

// Applies the test refreshData() uses: at least one membership must be a map with a text title, or
// the record appears in no collection.
bool DownloadManager::isListed(const Value& record) {
    const Value& memberships = record.isMap() ? record[u"playlists"_s] : Value::null();
    if (!memberships.isMap()) {
        return false;
    }
    const Map collections = memberships.toMap();
    return std::any_of(collections.begin(), collections.end(), [](const Map::Entry& entry) {
        return entry.second.isMap() && entry.second[u"title"_s].isText();
    });
}

bool DownloadManager::offersDownload(const Map& song, const Value& record) {
    const Value& own = song.value(u"status"_s);
    // The song's own status comes first: DOWNLOADING or DOWNLOADED there refuses the download
    // whatever the record says. QUEUED counts only in the record.
    if (own == Value(kDownloading) || own == Value(kDownloaded)) {
        return false;
    }
    const Value& status = record.isMap() ? record[u"status"_s] : Value::null();
    if (status == Value(kDownloading) || status == Value(kQueued)) {
        return false;
    }
    // A downloaded song is offered again only when its file cannot be found. Without a record the
    // status is null, and the song is offered.
    return status != Value(kDownloaded) || !fileOf(record);
}

bool DownloadManager::offersDownload(const Map& song) {
    Value record;
    // Without a text id or an open box the record stays null, and the song's own status decides
    // alone.
    if (const Value& id = song.value(u"videoId"_s);
        id.isText() && larder::Larder().isBoxOpen(u"DOWNLOADS"_s)) {
        record = larder::Larder().box(u"DOWNLOADS"_s)->get(id.toText());
    }
    return offersDownload(song, record);
}

// inFlight_ covers the clean-up and any downloadSong() call that is only writing its record, so
// empty slots and an empty queue are not enough.
bool DownloadManager::idle() const { return active_.empty() && waiting_.empty() && inFlight_ == 0; }

// Holds the waiting songs only, next one first, without those being transferred. The list is new,
// but its maps are shared with waiting_.
List DownloadManager::getDownloadQueue() const {
    List queue;
    for (const Map& song : waiting_) {
        queue.append(song);
    }
    return queue;
}

// Null unless a transfer of the song is under way. The shared hold keeps the notifier usable after
// the transfer has dropped its entry.
std::shared_ptr<DownloadManager::Progress> DownloadManager::getProgressNotifier(
    const QString& videoId) const {
    const auto found = progress_.find(videoId);
    return found == progress_.end() ? nullptr : found->second;
}

// If the song is being transferred or its file exists, only its record is updated. Otherwise this
// call runs the transfer itself when a slot is free, and ends when that is over, or leaves the
// song waiting with the status QUEUED. Except in that last case, it finally tries to start a
// waiting song.
Task<> DownloadManager::downloadSong(devuduv::ItemMap song) {
    const InFlight counted(*this);
    Map copy = copyOf(song);
    // A song that names no collection joins "songs"; without a membership refreshData() would list
    // it in no collection.
    if (!copy.value(u"playlists"_s).isMap()) {
        copy.insert(
            u"playlists"_s,
            Map{{kSongs, Map{{u"title"_s, u"Songs"_s}, {u"timestamp"_s, options_.clock()}}}});
    }
    const Value& id = copy.value(u"videoId"_s);
    // Tested before a slot or a place in the queue is taken, so the exception leaves nothing to
    // undo.
    if (!id.isText()) {
        throw ProgramError(u"A song without a video id cannot be downloaded"_s);
    }
    const QString videoId = id.toText();
    const Value record = box_->get(videoId);
    if (record.isMap()) {
        if (std::find(active_.begin(), active_.end(), videoId) != active_.end()) {
            // The running transfer owns the status and the path; only the
            // collection is added.
            Map collection = copyOf(copy);
            collection.remove(u"status"_s);
            collection.remove(u"path"_s);
            Task<> merge = updateSongMetadata(videoId, std::move(collection));
            co_await std::move(merge);
            if (counted.gone()) {
                co_return;
            }
            downloadNext();
            co_return;
        }
        if (const std::optional<QString> file = fileOf(record)) {
            // The file is there (perhaps found again in a moved music
            // folder): no second copy is fetched.
            Map downloaded = withStatus(copy, kDownloaded);
            downloaded.insert(u"path"_s, *file);
            Task<> merge = updateSongMetadata(videoId, std::move(downloaded));
            co_await std::move(merge);
            if (counted.gone()) {
                co_return;
            }
            downloadNext();
            co_return;
        }
    }
    // From here the song holds a slot or stands in the queue. transfer() catches the failures of
    // its work, so that the slot is given back below.
    if (downloadStart(copy)) {
        Task<> running = transfer(copy);
        co_await std::move(running);
        if (counted.gone()) {
            co_return;
        }
        // The slot must be free before downloadNext() looks for one; with all slots taken, the
        // other order would leave the waiting song where it is.
        downloadEnd(videoId);
        downloadNext();
    } else {
        // The song is already in waiting_, so cleanupDownloads() does not take the new QUEUED for
        // an interrupted download.
        Task<> queued = updateSongMetadata(videoId, withStatus(copy, kQueued));
        co_await std::move(queued);
    }
}

// Returns true with a slot taken, which downloadEnd() must give back, or false with the song at
// the end of the queue. The video id must be text, since toText() throws otherwise.
bool DownloadManager::downloadStart(const Map& song) {
    // The test and the append run with no wait between them: the limit holds.
    if (active_.size() < std::size_t(maxConcurrent)) {
        active_.push_back(song.value(u"videoId"_s).toText());
        return true;
    }
    waiting_.push_back(song);
    return false;
}

void DownloadManager::downloadEnd(const QString& videoId) {
    const auto found = std::find(active_.begin(), active_.end(), videoId);
    if (found != active_.end()) {
        active_.erase(found);
    }
}

// Starts one song at most. The queue keeps moving because a download calls this again when it
// ends.
void DownloadManager::downloadNext() {
    if (!waiting_.empty() && active_.size() < std::size_t(maxConcurrent)) {
        Map next = waiting_.front();
        // Taken out before downloadSong() runs, because that call decides anew and may itself
        // append to waiting_ or start the next song.
        waiting_.pop_front();
        detach(downloadSong(std::move(next)), "download");
    }
}

// Fetches and saves one song in the slot its caller took. The status goes to DOWNLOADING and then
// to DOWNLOADED with the path, or to DELETED after a failure, which is logged and not passed on.
// If the record disappears meanwhile, the data or the saved file is discarded and no record is
// written.
Task<> DownloadManager::transfer(Map song) {
    // After each wait: once the manager has gone, nothing of it is touched.
    const std::shared_ptr<const bool> alive = alive_;
    const QString videoId = song.value(u"videoId"_s).toText();
    // Carries the exception out of the handler, because a coroutine cannot wait inside a catch
    // block and the failure has to be written to the box.
    std::exception_ptr failure;
    std::optional<QString> written;
    bool dropped = false;
    try {
        // The notifier first: a row that sees "DOWNLOADING" finds it.
        const std::shared_ptr<Progress> progress = startTrackingProgress(videoId);
        Task<> started = updateSongMetadata(videoId, withStatus(song, kDownloading));
        co_await std::move(started);
        if (!*alive) {
            co_return;
        }
        Task<bool> asking = storage_.requestPermissions();
        const bool permitted = co_await std::move(asking);
        if (!*alive) {
            co_return;
        }
        if (!permitted) {
            throw DownloadError(u"Storage permission denied"_s);
        }
        // Read when the transfer starts, so a waiting song gets the quality set by then and not
        // the one set when it was queued.
        const QString quality = qualityName(settings_.downloadQuality());
        Task<std::shared_ptr<const unspool::AudioOnlyStreamInfo>> choosing =
            getSongInfo(videoId, quality);
        const std::shared_ptr<const unspool::AudioOnlyStreamInfo> stream =
            co_await std::move(choosing);
        if (!*alive) {
            co_return;
        }
        const std::int64_t total = stream->size().totalBytes();
        // Without a stated size no fraction can be worked out, so the notifier shows
        // unknownProgress for the whole transfer.
        if (total <= 0) {
            progress->setValue(unknownProgress);
        }
        unspool::AudioStreamClient client(options_.httpClient(), options_.unspool);
        unspool::AudioByteStream bytes = client.getAudioStream(stream, total);
        QByteArray buffer;
        // The stated size is the service's word: reserve no more than a song
        // can plausibly need, and let a longer body grow the buffer.
        buffer.reserve(qsizetype(std::min<std::int64_t>(total, kMaxReserve)));
        for (;;) {
            Task<std::optional<QByteArray>> reading = bytes.next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!*alive) {
                co_return;
            }
            if (!chunk) {
                break;
            }
            // With 3,000,000 of 4,000,000 bytes gathered, the progress set below is 0.75.
            buffer.append(*chunk);
            // A body longer than its stated size stays at 1.
            progress->setValue(total > 0 ? std::min(1.0, double(buffer.size()) / double(total))
                                         : unknownProgress);
            if (!hasRecord(videoId)) {
                // Deleted while it ran: nothing more is fetched or kept.
                bytes.cancel();
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            Task<std::optional<QString>> saving = storage_.saveMusic(std::move(buffer), song);
            written = co_await std::move(saving);
            if (!*alive) {
                co_return;
            }
            if (!written) {
                throw DownloadError(u"File saving failed"_s);
            }
            // The song can also be deleted while its file is being saved. That file is then
            // removed again, as this song's record no longer exists to name it.
            dropped = !hasRecord(videoId);
            if (dropped) {
                storage_.deleteMusicFile(*written);
            } else {
                // Only the status and the path are passed: updateSongMetadata() keeps the rest,
                // including collections added while the transfer ran.
                Task<> done = updateSongMetadata(
                    videoId, Map{{u"status"_s, kDownloaded}, {u"path"_s, *written}});
                co_await std::move(done);
                if (!*alive) {
                    co_return;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Also reached with an exception that arrived after the manager had gone; the code below uses
    // members again.
    if (!*alive) {
        co_return;
    }
    if (failure) {
        qWarning().noquote() << u"Error in _downloadSong: "_s + describeException(failure);
        // A record deleted meanwhile stays deleted.
        if (hasRecord(videoId)) {
            // A failure of this write is logged too and goes no further, so that the progress
            // entry is dropped and the caller can free the slot.
            try {
                Task<> failed = updateSongMetadata(videoId, Map{{u"status"_s, kDeleted}});
                co_await std::move(failed);
                if (!*alive) {
                    co_return;
                }
            } catch (...) {
                qWarning().noquote()
                    << u"Error in _downloadSong: "_s + describeException(std::current_exception());
            }
        }
    }
    // Runs after success, failure and deletion alike. The early returns skip it because progress_
    // no longer exists then.
    stopTrackingProgress(videoId);
}

// Resolves the video's streams and chooses among the mp4 audio-only ones by bitrate. The
// parameters are taken by value because the coroutine still needs them after its wait, and no
// member is touched after it.
Task<std::shared_ptr<const unspool::AudioOnlyStreamInfo>> DownloadManager::getSongInfo(
    QString videoId, QString quality) {
    std::vector<unspool::YoutubeApiClient> contexts{
        unspool::YoutubeApiClient::androidVrContext(options_.unspool.videoOrigin)};
    // Held by the resolution while it runs: it may outlive the manager.
    const std::shared_ptr<unspool::YoutubeUnspool> resolver = unspool();
    Task<unspool::StreamManifest> resolving =
        resolver->videos().streamClient().getManifest(videoId, std::move(contexts));
    const unspool::StreamManifest manifest = co_await std::move(resolving);
    unspool::AudioOnlyStreamList mp4;
    for (const auto& stream : manifest.audioOnly()) {
        if (stream->container() == unspool::StreamContainer::mp4) {
            mp4.push_back(stream);
        }
    }
    // front() and back() below need at least one stream.
    if (mp4.empty()) {
        throw DownloadError(u"Video "_s + videoId + u" has no mp4 audio-only stream"_s);
    }
    // Highest first, turned round: lowest bitrate first.
    unspool::AudioOnlyStreamList ascending = unspool::StreamInfoIterableExt::sortByBitrate(mp4);
    std::reverse(ascending.begin(), ascending.end());
    // Any other quality name takes the highest bitrate: from 48, 128 and 256 kbit/s, "low" gives
    // 48 and every other name 256. A single stream serves both.
    const bool lowest = quality == u"low"_s;
    std::shared_ptr<const unspool::AudioOnlyStreamInfo> chosen =
        lowest ? ascending.front() : ascending.back();
    co_return chosen;
}

// Merges the changes into the record, or stores them as the record when there is none. A given key
// replaces the stored one, except "playlists", whose collections are added to those present. No
// wait lies between get() and put(), so two coroutines that update one song do not lose each
// other's changes.
Task<> DownloadManager::updateSongMetadata(QString videoId, Map changes) {
    const Value stored = box_->get(videoId);
    if (!stored.isMap()) {
        Task<> created = box_->put(videoId, std::move(changes));
        co_await std::move(created);
        co_return;
    }
    Map record = copyOf(stored.toMap());
    if (changes.contains(u"playlists"_s)) {
        const Value& added = changes.value(u"playlists"_s);
        if (added.isMap()) {
            Map merged;
            // The stored collections come first and keep their positions; one named on both sides
            // takes the added entry with its timestamp. Stored {a, b} and added {b, c} give a, b,
            // c, with b from the request.
            for (const Value& collections : {record.value(u"playlists"_s), added}) {
                if (collections.isMap()) {
                    for (const Map::Entry& entry : collections.toMap()) {
                        // A deep copy, so that the new record shares no membership map with the
                        // old record or the caller's song.
                        merged.insert(entry.first, entry.second.deepCopy());
                    }
                }
            }
            record.insert(u"playlists"_s, std::move(merged));
        }
        // Other holders of this map would see the removal, so it is done on a copy. A "playlists"
        // that is not a map is dropped here as well and leaves the stored one as it was.
        changes = copyOf(changes);
        changes.remove(u"playlists"_s);
    }
    for (const Map::Entry& entry : changes) {
        record.insert(entry.first, entry.second);
    }
    Task<> write = box_->put(videoId, std::move(record));
    co_await std::move(write);
}

// Rebuilds everything from the box: first the list of records, then one map for each collection
// with its songs, where a song appears in each titled collection it belongs to. Maps and lists are
// shared by reference, and the grouping below relies on that to fill collections already inserted.
void DownloadManager::refreshData() {
    List records;
    records.reserve(box_->length());
    for (const Value& record : box_->values()) {
        records.append(record);
    }

    Map collections;
    for (const Value& record : records) {
        const Value& memberships = record.isMap() ? record[u"playlists"_s] : Value::null();
        if (!memberships.isMap()) {
            continue;
        }
        for (const Map::Entry& entry : memberships.toMap()) {
            const Value& title = entry.second.isMap() ? entry.second[u"title"_s] : Value::null();
            if (!title.isText()) {
                continue;
            }
            Map collection;
            if (const Value* known = collections.find(entry.first)) {
                // This is the very map in `collections`, so the changes below show there without a
                // second insert; the same holds for the new map after its insert.
                collection = known->toMap();
            } else {
                collection = Map{{u"id"_s, entry.first},
                                 {u"title"_s, title},
                                 {u"type"_s, entry.first == kSongs ? u"SONGS"_s : u"ALBUM"_s},
                                 {u"songs"_s, List()}};
                collections.insert(entry.first, collection);
            }
            // toList() shares the list, so the append reaches the collection. The song goes in as
            // a copy, separate from the map in `records`.
            collection.value(u"songs"_s).toList().append(copyOf(record.toMap()));
            // A collection starts as ALBUM and becomes PLAYLIST at the first song whose album name
            // differs from the title; nothing turns it back. The title "Blue" with songs from
            // "Blue" and "Red" ends as PLAYLIST. The collection "songs" has a type of its own and
            // is not tested.
            if (collection.value(u"type"_s) == Value(u"ALBUM"_s) &&
                collection.value(u"title"_s).toText() != albumName(record)) {
                collection.insert(u"type"_s, u"PLAYLIST"_s);
            }
        }
    }
    for (const Map::Entry& entry : collections) {
        // Shares the map inside the const entry, so the insert below replaces the song list in
        // `collections` itself.
        Map collection = entry.second.toMap();
        const List songs = collection.value(u"songs"_s).toList();
        // A List offers only const iterators, so the sorting is done in a vector of the same
        // shared values.
        std::vector<Value> ordered(songs.begin(), songs.end());
        // Earliest stamp first. The sort is stable, so songs with equal or missing stamps keep the
        // order in which the box gave them.
        std::stable_sort(ordered.begin(), ordered.end(), [&entry](const Value& a, const Value& b) {
            return timestampIn(a, entry.first) < timestampIn(b, entry.first);
        });
        List sorted;
        sorted.reserve(qsizetype(ordered.size()));
        for (Value& song : ordered) {
            sorted.append(std::move(song));
        }
        collection.insert(u"songs"_s, std::move(sorted));
    }

    downloads_.set(std::move(records));
    // The records are published on every run, the collections only when something other than the
    // order of map entries differs.
    if (!sameRegardlessOfOrder(Value(collections), Value(playlists_.value()))) {
        playlists_.set(std::move(collections));
    }
}

// Sets records to DELETED when they say DOWNLOADING without a slot or QUEUED without a place in
// the queue: nothing is working on them, and they would otherwise keep offersDownload() from
// offering the song.
Task<> DownloadManager::cleanupDownloads() {
    const InFlight counted(*this);
    // The ids are copied out first, because the loop writes to the box and waits between its
    // steps.
    const QStringList ids = [this] {
        QStringList keys;
        for (const auto& key : box_->keys()) {
            keys.append(key.toString());
        }
        return keys;
    }();
    for (const QString& videoId : ids) {
        // Read now, not from a snapshot: a song started since is left alone.
        const Value record = box_->get(videoId);
        const Value& status = record.isMap() ? record[u"status"_s] : Value::null();
        const bool running = std::find(active_.begin(), active_.end(), videoId) != active_.end();
        const bool queued = std::any_of(waiting_.begin(), waiting_.end(), [&](const Map& song) {
            return song.value(u"videoId"_s) == Value(videoId);
        });
        if ((status == Value(kDownloading) && !running) || (status == Value(kQueued) && !queued)) {
            qInfo().noquote() << u"Cleaning up interrupted download: "_s +
                                     forLog(record[u"title"_s].textOr());
            Task<> merge = updateSongMetadata(videoId, Map{{u"status"_s, kDeleted}});
            co_await std::move(merge);
            if (counted.gone()) {
                co_return;
            }
        }
    }
}

std::shared_ptr<DownloadManager::Progress> DownloadManager::startTrackingProgress(
    const QString& videoId) {
    // An entry left under the same id is replaced; whoever holds the old notifier keeps it but
    // gets no more progress from it.
    auto progress = std::make_shared<Progress>(0.0);
    progress_[videoId] = progress;
    return progress;
}

void DownloadManager::stopTrackingProgress(const QString& videoId) { progress_.erase(videoId); }

// Starts again the given songs, or all published records, that are DELETED or whose file is
// missing. It ends once they are started, since the downloads are detached.
Task<> DownloadManager::restoreDownloads(std::optional<List> songs) {
    // refreshData() publishes a new list instead of changing this one, so a refresh during the
    // loop does not disturb it.
    const List chosen = songs ? *songs : downloads().value();
    for (const Value& song : chosen) {
        // A song whose record is gone is passed over, so restoring does not bring back what was
        // removed from the box.
        if (!song.isMap() || !song[u"videoId"_s].isText() ||
            !hasRecord(song[u"videoId"_s].toText())) {
            continue;
        }
        // This status comes from the given song and can be older than the record; downloadSong()
        // reads the record itself before it fetches.
        const Value& status = song[u"status"_s];
        if (status == Value(kDeleted) || (status == Value(kDownloaded) && !fileOf(song))) {
            detach(downloadSong(song.toMap()), "download");
        }
    }
    co_return;
}

// Works out what the record becomes without the collection and leaves the writing to the caller.
// The result is empty when the song is not in the collection, a changed copy when other
// collections remain, and a null value when the record is to be deleted. In that last case the
// song also loses its place in the queue.
std::optional<Value> DownloadManager::leavingCollection(const QString& videoId, const Value& stored,
                                                        const QString& collectionId) {
    const Value& memberships = stored.isMap() ? stored[u"playlists"_s] : Value::null();
    if (!memberships.isMap() || !memberships.toMap().contains(collectionId)) {
        return std::nullopt;
    }
    Map remaining = copyOf(memberships.toMap());
    remaining.remove(collectionId);
    if (!remaining.isEmpty()) {
        Map record = copyOf(stored.toMap());
        record.insert(u"playlists"_s, std::move(remaining));
        return Value(std::move(record));
    }
    // A waiting turn of the song would bring the record back.
    std::erase_if(waiting_, [&videoId](const Map& song) {
        return song.value(u"videoId"_s) == Value(videoId);
    });
    // A null value inside the optional, not an empty optional: the callers tell deletion from
    // nothing to do by this.
    return Value();
}

// Takes the song out of one collection; the record and the file go only with its last one. The
// text returned is the same when the song was not in the collection.
Task<QString> DownloadManager::deleteSong(QString videoId, std::optional<QString> /*path*/,
                                          QString collectionId) {
    const QString done = u"Song deleted successfully."_s;
    const Value stored = box_->get(videoId);
    const std::optional<Value> after = leavingCollection(videoId, stored, collectionId);
    if (!after) {
        co_return done;
    }
    if (!after->isNull()) {
        Task<> write = box_->put(videoId, *after);
        co_await std::move(write);
        co_return done;
    }
    // Resolved while the stored record is at hand, and deleted only after the removal, so that
    // this record no longer counts as naming the file.
    const std::optional<QString> file = fileOf(stored);
    const std::shared_ptr<const bool> alive = alive_;
    Task<> removal = box_->remove(videoId);
    co_await std::move(removal);
    if (file && *alive) {
        deleteUnlessNamed({*file});
    }
    co_return done;
}

Task<> DownloadManager::deleteSongs(QStringList videoIds, QString collectionId) {
    // Each song is decided on its record as the songs before it left it,
    // as a run of deleteSong() would; the writes then land as one batch.
    QHash<QString, Value> staged;
    QStringList order;
    QStringList files;
    for (const QString& videoId : videoIds) {
        // An id given twice meets its staged result the second time. That is null or lacks the
        // collection, so leavingCollection() returns nothing and the id is skipped.
        const auto seen = staged.constFind(videoId);
        const Value stored = seen != staged.constEnd() ? *seen : box_->get(videoId);
        const std::optional<Value> after = leavingCollection(videoId, stored, collectionId);
        if (!after) {
            continue;
        }
        if (after->isNull()) {
            if (const std::optional<QString> file = fileOf(stored)) {
                files.append(*file);
            }
        }
        if (seen == staged.constEnd()) {
            order.append(videoId);
        }
        staged.insert(videoId, *after);
    }
    larder::BoxEntries kept;
    std::vector<larder::Key> removed;
    // Goes through `order` because the hash does not keep the sequence in which the songs were
    // given.
    for (const QString& videoId : order) {
        const Value& after = staged.value(videoId);
        if (after.isNull()) {
            removed.emplace_back(videoId);
        } else {
            kept.emplace_back(larder::Key(videoId), after);
        }
    }
    // Both writes change the box before either is awaited: the records are
    // published once.
    std::optional<Task<>> keeping;
    std::optional<Task<>> removing;
    if (!kept.empty()) {
        keeping.emplace(box_->putAll(std::move(kept)));
    }
    if (!removed.empty()) {
        removing.emplace(box_->deleteAll(std::move(removed)));
    }
    const std::shared_ptr<const bool> alive = alive_;
    std::exception_ptr failure;
    // Both writes are awaited even if the first one fails; the first failure is thrown afterwards.
    for (std::optional<Task<>>* write : {&keeping, &removing}) {
        if (!*write) {
            continue;
        }
        try {
            co_await std::move(**write);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    // Leaves before any file is deleted, since after a failed write a record may still name its
    // file.
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (*alive) {
        deleteUnlessNamed(files);
    }
}

// The queue is emptied first, so that no waiting song starts during the removal. A running
// transfer finds its record missing through hasRecord() and discards its result.
Task<> DownloadManager::deleteAll() {
    waiting_.clear();
    std::vector<larder::Key> keys;
    QStringList files;
    for (const auto& key : box_->keys()) {
        if (const std::optional<QString> file = fileOf(box_->get(key))) {
            files.append(*file);
        }
        keys.push_back(key);
    }
    const std::shared_ptr<const bool> alive = alive_;
    Task<> removal = box_->deleteAll(std::move(keys));
    co_await std::move(removal);
    if (*alive) {
        deleteUnlessNamed(files);
    }
}

// Deletes each file that no record in the box names any more. Callers must therefore remove their
// own records first, or these would keep the files.
void DownloadManager::deleteUnlessNamed(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // Two records can name one file (a restored backup, a name used again).
    // The records by the file name their path ends in, made once for all of
    // `paths`: only the records whose names end alike are resolved.
    QMultiHash<QString, Value> byName;
    for (const Value& record : box_->values()) {
        const Value& path = record.isMap() ? record[u"path"_s] : Value::null();
        if (path.isText()) {
            byName.insert(fileNameOf(path.toText()), record);
        }
    }
    for (const QString& path : paths) {
        const std::optional<QString> file = FileStorage::songFile(path);
        if (!file) {
            storage_.deleteMusicFile(path);  // nothing there, or it says why not
            continue;
        }
        const QString name = QFileInfo(*file).fileName();
        bool named = false;
        // QMultiHash keeps entries with equal keys together, so the walk starts at the first
        // record with this name and ends at the first other key.
        for (auto it = byName.constFind(name); it != byName.constEnd() && it.key() == name; ++it) {
            const std::optional<QString> other = fileOf(*it);
            // Files in two folders can have the same name, so the resolved files are compared and
            // not just the names.
            if (other && FileStorage::songFile(*other) == file) {
                named = true;
                break;
            }
        }
        if (!named) {
            storage_.deleteMusicFile(*file);
        }
    }
}

// Returns how many songs were marked DELETED. Records whose path is corrected are written in the
// same batch but not counted: with one file lost, one moved and one in place, two records are
// written and 1 is returned.
Task<int> DownloadManager::markMissingFiles(QStringList videoIds) {
    larder::BoxEntries changed;
    int marked = 0;
    for (const QString& videoId : videoIds) {
        // Read now: a song downloaded again since the caller looked has a new
        // file, and a running or waiting song is not lost.
        const Value stored = box_->get(videoId);
        if (!stored.isMap() || stored[u"status"_s] != Value(kDownloaded)) {
            continue;
        }
        const std::optional<QString> file = fileOf(stored);
        if (!file) {
            changed.emplace_back(larder::Key(videoId), withStatus(stored.toMap(), kDeleted));
            ++marked;
        } else if (Value(*file) != stored[u"path"_s]) {
            // Found again in the music folder as it is now: the record names
            // it from here on.
            Map moved = copyOf(stored.toMap());
            moved.insert(u"path"_s, *file);
            changed.emplace_back(larder::Key(videoId), std::move(moved));
        }
    }
    // With nothing changed there is no write, and so no refresh.
    if (!changed.empty()) {
        Task<> write = box_->putAll(std::move(changed));
        co_await std::move(write);
    }
    co_return marked;
}

// Sets the status to DELETED and nothing else: the file is not touched, and without a record
// nothing is written.
Task<> DownloadManager::updateStatus(QString videoId) {
    const Value stored = box_->get(videoId);
    if (!stored.isMap()) {
        co_return;
    }
    Task<> write = box_->put(videoId, withStatus(stored.toMap(), kDeleted));
    co_await std::move(write);
}

// Collects the playlist's songs and starts a download for each one with a text video id. It ends
// when they are started, not when they are finished.
Task<> DownloadManager::downloadPlaylist(Map playlist) {
    const QString id = playlist.value(u"playlistId"_s).textOr();
    const std::shared_ptr<const bool> alive = alive_;
    List songs;
    // Only an explicit false takes the songs from the map itself; a missing isPredefined is null,
    // which differs from false, so the songs are then fetched.
    if (playlist.value(u"isPredefined"_s) == Value(false)) {
        const Value& own = playlist.value(u"songs"_s);
        songs = own.isList() ? own.toList() : List();
    } else if (playlist.value(u"type"_s) == Value(u"ARTIST"_s)) {
        Task<List> fetching = client_.getNextSongList({.playlistId = id});
        songs = co_await std::move(fetching);
    } else {
        Task<List> fetching = client_.getPlaylistSongs(id);
        songs = co_await std::move(fetching);
    }
    // options_ belongs to the manager and is read next, so a fetch that outlives the manager must
    // stop here.
    if (!*alive) {
        co_return;
    }
    // One reading of the clock plus the index gives each song a stamp of its own: with t0 = 1000
    // the third song gets 1002. refreshData() sorts by these stamps and so restores the playlist's
    // order.
    const std::int64_t t0 = options_.clock();
    const Value title = playlist.value(u"title"_s);
    for (qsizetype i = 0; i < songs.size(); ++i) {
        const Value& song = songs[i];
        if (!song.isMap() || !song[u"videoId"_s].isText()) {
            continue;
        }
        Map copy = copyOf(song.toMap());
        // Replaces any memberships the song came with; those already stored are joined later by
        // updateSongMetadata().
        copy.insert(u"playlists"_s,
                    Map{{id, Map{{u"title"_s, title}, {u"timestamp"_s, t0 + std::int64_t(i)}}}});
        // Songs beyond the limit of concurrent transfers go to waiting_ and start as slots become
        // free.
        detach(downloadSong(std::move(copy)), "download");
    }
}

}  // namespace tunora::services
