/*
 * Manages playlists as records of the "LIBRARY" box: saved ones lie under their playlist id, own
 * ones under a generated key. playlists() and userPlaylists() read a cached copy that a box
 * listener marks as stale, while the other methods go to the box itself. An edit builds a changed
 * copy of the record and puts it back whole. Adding, removing and renaming answer with a text for
 * the user, and a missing playlist is one such answer rather than an exception.
 */
#include "services/library/library_service.h"

#include "devuduv/devuduv.h"
#include "larder/larder.h"

#include <QUrl>
#include <QUrlQuery>

#include <utility>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOwnPlaylistPrefix = u"CSTMPL"_s;
const QString kBlankName = u"Playlist name can't be empty"_s;
const QString kNoPlaylist = u"Playlist does not exist"_s;

bool isBlank(const QString& name) { return name.trimmed().isEmpty(); }

// The first position in `songs` of this very map, or -1.
qsizetype indexOfIdentical(const List& songs, const Map& song) {
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (songs[i].isMap() && songs[i].toMap().identical(song)) {
            return i;
        }
    }
    return -1;
}

// The record's "songs" as a new list of the same elements (empty when absent).
List songsOf(const Map& record) {
    const Value& stored = record.value(u"songs"_s);
    if (stored.isNull()) {
        return List();
    }
    const List songs = stored.toList();
    // The copy keeps the element kind of the stored list and has room for the one song
    // addToPlaylist() may append. Callers edit this copy, so the stored list stays as it is until
    // storeSongs() puts the new one.
    List copy(songs.elementKind());
    copy.reserve(songs.size() + 1);
    for (const Value& song : songs) {
        copy.append(song);
    }
    return copy;
}

}  // namespace

LibraryService::LibraryService(devuduv::DEVuduv& client, Options options)
    : client_(client),
      options_(std::move(options)),
      box_(larder::Larder().box(u"LIBRARY"_s)),
      notify_([this] { notifyListeners(); }) {
    reload();
    listenable_ = box_->listenable();
    // The listener does not read the box: it marks the cache and asks for a notification. Several
    // changes in a row therefore cost one reload, at the next call of playlists().
    listenerToken_ = listenable_->addListener([this] {
        stale_ = true;
        notify_.request();
    });
}

// The listener captures `this`, so it has to go before the members it touches do.
LibraryService::~LibraryService() { listenable_->removeListener(listenerToken_); }

// Const because a mere read can trigger it. The new map is built aside and the flag cleared last,
// so an exception on the way leaves the old cache in place and still marked stale.
void LibraryService::reload() const {
    const larder::BoxMap entries = box_->toMap();
    Map playlists = Map::withCapacity(qsizetype(entries.size()));
    for (const auto& [key, value] : entries) {
        playlists.insert(key.toString(), value);
    }
    playlists_ = std::move(playlists);
    stale_ = false;
}

// The reference leads into the cache, whose content a later call may replace; copy what has to
// outlast a change of the box.
const Map& LibraryService::playlists() const {
    if (stale_) {
        reload();
    }
    return playlists_;
}

Map LibraryService::userPlaylists() const {
    Map own;
    for (const Map::Entry& entry : playlists()) {
        // The flag tells the two kinds apart: storeOwnPlaylist() writes false, savedCopy() writes
        // true.
        if (entry.second.isMap() && entry.second[u"isPredefined"_s] == Value(false)) {
            own.insert(entry.first, entry.second);
        }
    }
    return own;
}

Value LibraryService::getPlaylist(const QString& key) const {
    const Value stored = box_->get(key);
    // Null passes through and means that there is no such playlist; any other value that is not a
    // map is an error in the data.
    if (!stored.isNull() && !stored.isMap()) {
        throw ProgramError(u"A library record that is not a map: "_s + key);
    }
    return stored;
}

std::optional<Map> LibraryService::record(const QString& key) const {
    const Value stored = getPlaylist(key);
    if (stored.isNull()) {
        return std::nullopt;
    }
    return stored.toMap();
}

Map LibraryService::savedCopy(const Map& item) const {
    Map copy = copyOf(item);
    // Both stamps go in after the copy, so they replace values the item brought along under these
    // keys.
    copy.insert(u"isPredefined"_s, true);
    copy.insert(u"createdAt"_s, options_.clock());
    return copy;
}

Task<QString> LibraryService::addToOrRemoveFromLibrary(Map item) {
    const Value& id = item.value(u"playlistId"_s);
    if (!id.isText()) {
        throw ProgramError(u"A library item without a playlistId"_s);
    }
    const QString key = id.toText();
    // The box decides the direction: calling twice with the same item adds it and then removes it
    // again.
    if (box_->get(key).isNull()) {
        Task<> write = box_->put(key, savedCopy(item));
        co_await std::move(write);
        co_return u"Added to Library"_s;
    }
    Task<> removal = box_->remove(key);
    co_await std::move(removal);
    co_return u"Removed from Library"_s;
}

QString LibraryService::freeOwnPlaylistKey() const {
    // Two playlists made within one millisecond must not share a key: the
    // second would replace the first.
    for (std::int64_t millis = options_.clock();; ++millis) {
        QString key = kOwnPlaylistPrefix + QString::number(millis);
        if (!box_->containsKey(key)) {
            return key;
        }
    }
}

Task<QString> LibraryService::storeOwnPlaylist(QString name, List songs) {
    QString key = freeOwnPlaylistKey();
    // "createdAt" is a fresh reading of the clock, so it need not equal the number in the key.
    Map record{{u"title"_s, name},
               {u"isPredefined"_s, false},
               {u"songs"_s, std::move(songs)},
               {u"createdAt"_s, options_.clock()}};
    // The put claims the key in the box's memory before it returns, so the
    // next creation sees it taken.
    Task<> write = box_->put(key, std::move(record));
    co_await std::move(write);
    co_return key;
}

Task<QString> LibraryService::createPlaylist(QString name, Value song) {
    if (isBlank(name)) {
        co_return kBlankName;
    }
    // Anything but a map as `song` gives an empty playlist and the "created" answer.
    const bool withSong = song.isMap();
    List songs;
    if (withSong) {
        songs.append(song);
    }
    Task<QString> store = storeOwnPlaylist(name, std::move(songs));
    co_await std::move(store);
    if (withSong) {
        co_return song[u"title"_s].textOr() + u" added to "_s + name;
    }
    co_return u"Playlist "_s + name + u" created"_s;
}

Task<QString> LibraryService::createPlaylistKey(QString name) {
    // The result is a key, so a refusal cannot be a text as in createPlaylist(): the caller would
    // take it for one.
    if (isBlank(name)) {
        throw ProgramError(kBlankName);
    }
    Task<QString> store = storeOwnPlaylist(std::move(name), List());
    co_return co_await std::move(store);
}

// Not a coroutine: the copy is made and the put called before it returns, and the caller awaits
// the put's own task.
Task<> LibraryService::storeSongs(const QString& key, const Map& record, List songs) {
    Map updated = copyOf(record);
    updated.insert(u"songs"_s, std::move(songs));
    return box_->put(key, std::move(updated));
}

Task<QString> LibraryService::addToPlaylist(devuduv::ItemMap song, QString key) {
    const std::optional<Map> stored = record(key);
    if (!stored) {
        co_return kNoPlaylist;
    }
    // There is no wait between reading the record above and the put below. One in between would
    // let another edit of the same playlist get in and then be overwritten by this older copy.
    List songs = songsOf(*stored);
    if (indexOfIdentical(songs, song) >= 0) {
        co_return u"Already present in Playlist"_s;
    }
    songs.append(song);
    Task<> write = storeSongs(key, *stored, std::move(songs));
    co_await std::move(write);
    co_return u"Added to Playlist"_s;
}

Task<QString> LibraryService::removeFromPlaylist(devuduv::ItemMap song, QString key) {
    const std::optional<Map> stored = record(key);
    if (!stored) {
        co_return kNoPlaylist;
    }
    List songs = songsOf(*stored);
    const qsizetype index = indexOfIdentical(songs, song);
    if (index < 0) {
        co_return u"An error occured"_s;
    }
    // Only the first match goes; should the list hold the same map again, that entry stays.
    songs.removeAt(index);
    Task<> write = storeSongs(key, *stored, std::move(songs));
    co_await std::move(write);
    co_return u"Removed from Playlist"_s;
}

Task<QString> LibraryService::renamePlaylist(QString key, std::optional<QString> name) {
    const std::optional<Map> stored = record(key);
    if (!stored) {
        co_return kNoPlaylist;
    }
    // Tested after the lookup, so a missing playlist is reported as missing even when the name is
    // blank too. No name at all counts as a blank one.
    if (!name || isBlank(*name)) {
        co_return kBlankName;
    }
    Map updated = copyOf(*stored);
    updated.insert(u"title"_s, *name);
    Task<> write = box_->put(key, std::move(updated));
    co_await std::move(write);
    co_return u"Playlist renamed"_s;
}

// Hands all records to the box as a single batch. Values go in as given, without the stamps of
// savedCopy(), and nothing is cleared beforehand.
Task<> LibraryService::setPlaylists(Map records) {
    larder::BoxEntries batch;
    batch.reserve(static_cast<std::size_t>(records.size()));
    for (const Map::Entry& entry : records) {
        batch.emplace_back(entry.first, entry.second);
    }
    Task<> write = box_->putAll(std::move(batch));
    co_await std::move(write);
}

Task<QString> LibraryService::importPlaylist(QString link) {
    try {
        const QUrl url(link);
        if (!url.isValid()) {
            // Caught by this function's own handler, so an unparsable link answers "Error
            // importing playlist" and not "Invalid Url".
            throw ProgramError(u"Not a link"_s);
        }
        const QString list = QUrlQuery(url).queryItemValue(u"list"_s, QUrl::FullyDecoded);
        if (!options_.domains.accepts(url.host()) || list.isEmpty()) {
            co_return u"Invalid Url"_s;
        }
        // The fetch wants the "VL" form while the record is stored under the id from the link:
        // "PL1" is fetched as "VLPL1" and kept under "PL1".
        QString browseId = list.startsWith(u"VL"_s) ? list : u"VL"_s + list;
        Task<devuduv::HeaderMap> fetch = client_.importPlaylist(std::move(browseId));
        const devuduv::HeaderMap header = co_await std::move(fetch);
        // Asked after the fetch, with no wait before the put, so a playlist that was added while
        // the fetch ran is noticed and not overwritten.
        if (!box_->get(list).isNull()) {
            co_return u"Playlist is already added"_s;
        }
        Task<> write = box_->put(list, savedCopy(header));
        co_await std::move(write);
        co_return u"Added to Library"_s;
    } catch (...) {
    }
    // Any exception above, a failed write included, ends in this one answer; importYouTube()
    // recognises it by the word "Error".
    co_return u"Error importing playlist"_s;
}

}  // namespace tunora::services
