#pragma once

// DownloadManager: songs downloaded as audio files for offline play, three
// transfers at a time with the rest waiting first in, first out, and one
// DownloadRecord per song in the "DOWNLOADS" box.
//
// A DownloadRecord, under the song's video id, is the song's item map with
// every key the caller's map carried, plus:
//   "status"     "QUEUED" | "DOWNLOADING" | "DOWNLOADED" | "DELETED"
//   "path"       the audio file's absolute path; set with "DOWNLOADED" and
//                kept when the status later becomes "DELETED"
//   "playlists"  collection id -> {"title": text, "timestamp": epoch ms};
//                "songs" (title "Songs") for songs downloaded on their own,
//                else the playlist, album or artist id, or the library key
//                of an own playlist
// "DELETED" means the transfer failed or was interrupted, or the file is
// gone: the record and its collections stay and restoreDownloads() fetches
// the song again.
//
// downloads() is every record in the box's key order, published after the
// changes of the box in a pass of the event loop (once for a write of many
// keys; told every time); playlists() groups them into
// collections {"id", "title", "type": "SONGS" | "ALBUM" | "PLAYLIST",
// "songs": records by their entry's timestamp}, told only of real changes.
// A collection is an "ALBUM" while its title is the album name of every
// member. progress() holds a notifier of the fraction done per running
// transfer.
//
// Ownership: what the manager started (transfers, queued songs, the start-up
// clean-up) may outlive it, as when the program ends during a download: each
// wakes once more, sees the manager gone and ends, touching nothing of it
// and leaving the record as it was (the next start's clean-up marks it).
// idle() tells when nothing runs. The services it is given, and the box,
// must outlive what it started.
//
// Error contract: no failure of a transfer leaves it (stream resolution, no
// mp4 audio stream, the stream client giving up, "File saving failed"): each
// is logged as "Error in _downloadSong: <text>" and the record becomes
// "DELETED". downloadSong() throws ProgramError for a map without a text
// "videoId"; downloadPlaylist() passes on the failure to fetch the songs;
// the store's write failures reach the caller of the other operations.

#include "devuduv/mixins/parsers.h"
#include "larder/box/box_listenable.h"
#include "platform/async/notifier.h"
#include "platform/async/once_per_pass.h"
#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "platform/value/value.h"
#include "services/core/service_support.h"
#include "youtube_unspool/reverse_engineering/youtube_http_client.h"
#include "youtube_unspool/videos/streams/stream_info.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tunora::larder {
class Box;
}

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::unspool {
class YoutubeUnspool;
}

namespace tunora::services {

class FileStorage;
class SettingsManager;

// A value that tells its listeners every time it is set.
template <typename T>
class Published : public ChangeNotifier {
  public:
    const T& value() const { return value_; }
    void set(T value) {
        value_ = std::move(value);
        notifyListeners();
    }

  private:
    T value_;
};

// Deep equality where maps compare by their keys whatever the order (lists
// element by element, in order).
bool sameRegardlessOfOrder(const Value& a, const Value& b);

struct DownloadOptions {
    Clock clock = systemMillis;
    // The stream resolution (shared by all transfers) and each transfer's
    // stream client: the video origin, rate-limit domain and pauses.
    unspool::UnspoolConfig unspool = unspool::UnspoolConfig::fromBuild();
    // Each transfer's own HTTP client.
    std::function<std::shared_ptr<HttpClient>()> httpClient = [] {
        return std::make_shared<HttpClient>();
    };
};

class DownloadManager {
  public:
    using Options = DownloadOptions;
    using Progress = ValueNotifier<double>;

    static constexpr int maxConcurrent = 3;

    // Needs the open "DOWNLOADS" box (LarderError otherwise). Publishes the
    // records, starts the start-up clean-up (every "DOWNLOADING" or
    // "QUEUED" record left by an earlier run becomes "DELETED") and watches
    // the box. `client` fetches the songs of a playlist.
    DownloadManager(FileStorage& storage, SettingsManager& settings, devuduv::DEVuduv& client,
                    Options options = {});
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Read fresh: a change of the box not yet published is published first.
    const Published<List>& downloads() const {
        refresh_.flush();
        return downloads_;
    }
    const Published<Map>& playlists() const {
        refresh_.flush();
        return playlists_;
    }
    Published<List>& downloads() {
        refresh_.flush();
        return downloads_;
    }
    Published<Map>& playlists() {
        refresh_.flush();
        return playlists_;
    }
    // A running transfer's fraction done, 0 to 1, or unknownProgress while
    // the stream states no size. The notifier exists before the record turns
    // "DOWNLOADING", so a row that sees that status finds it.
    const std::map<QString, std::shared_ptr<Progress>>& progress() const { return progress_; }
    static constexpr double unknownProgress = -1.0;
    // Video ids of the running transfers, at most maxConcurrent.
    const std::deque<QString>& active() const { return active_; }

    // Downloads the song (an item map or a record), or only adds its
    // collection when it is being transferred or its file is there. Ends
    // when this song's transfer, if it started one, has ended.
    Task<> downloadSong(devuduv::ItemMap song);
    // Hands every song of a playlist, album or artist map, or of an own
    // playlist ("isPredefined" false, its key as "playlistId"), to
    // downloadSong() under that collection, without waiting for them.
    Task<> downloadPlaylist(Map playlist);
    // Hands to downloadSong() each of `songs` (default: downloads()) that
    // has a record and is "DELETED", or "DOWNLOADED" without its file.
    Task<> restoreDownloads(std::optional<List> songs = std::nullopt);
    // Takes the song out of the collection; with no collection left the
    // record goes, with the song's waiting turns, and so does its file. The
    // file is the one the stored record names: `path` is the caller's
    // snapshot, which may be stale, and is not trusted. Always "Song
    // deleted successfully.".
    Task<QString> deleteSong(QString videoId, std::optional<QString> path, QString collectionId);
    // deleteSong() for each of `videoIds` out of one collection, one song
    // after the other in the order given, each decided on its record as the
    // songs before it left it; the changes are written as one batch, so the
    // records and collections are published once, and each file goes as
    // deleteSong() would delete it.
    Task<> deleteSongs(QStringList videoIds, QString collectionId);
    // Every download goes: the waiting songs are forgotten (a waiting turn
    // would bring its record back with a new file), every record is removed
    // in one batch, and running transfers stop at their next chunk and keep
    // nothing. Files are deleted only through FileStorage's song-file rule.
    Task<> deleteAll();
    // Marks the record "DELETED" (its file is gone).
    Task<> updateStatus(QString videoId);
    // The file check: of `videoIds`, marks "DELETED" each song whose record
    // is "DOWNLOADED" at the moment of marking and whose file is not found
    // (FileStorage::downloadedFile); a file found again in the music folder
    // as it is now becomes the record's "path". Running, waiting and already
    // lost songs are left alone. One batch. How many were marked.
    Task<int> markMissingFiles(QStringList videoIds);

    // The waiting song maps, oldest first.
    List getDownloadQueue() const;
    // The progress of the song's running transfer, or nullptr.
    std::shared_ptr<Progress> getProgressNotifier(const QString& videoId) const;

    // No transfer runs or waits, and nothing the manager started is pending.
    bool idle() const;

    // Whether a record belongs to a collection, and so is listed by the
    // downloads pages: it has a "playlists" map with an entry whose "title"
    // is a text. Whoever counts the downloads counts these.
    static bool isListed(const Value& record);
    // Whether a song's windows offer to download it, given its own map and
    // its record in "DOWNLOADS" (null without one): not when the song's own
    // "status" is "DOWNLOADING" or "DOWNLOADED", nor while its record waits
    // or runs, nor when the record is "DOWNLOADED" and its file is there.
    static bool offersDownload(const Map& song, const Value& record);
    // The same, with the song's record read from "DOWNLOADS" when that box
    // is open (a window shown without the program's store has no records).
    static bool offersDownload(const Map& song);

  private:
    struct InFlight;

    bool downloadStart(const Map& song);
    Task<> transfer(Map song);
    void downloadEnd(const QString& videoId);
    void downloadNext();
    Task<std::shared_ptr<const unspool::AudioOnlyStreamInfo>> getSongInfo(QString videoId,
                                                                          QString quality);
    Task<> updateSongMetadata(QString videoId, Map changes);
    void refreshData();
    Task<> cleanupDownloads();
    std::shared_ptr<Progress> startTrackingProgress(const QString& videoId);
    void stopTrackingProgress(const QString& videoId);
    bool hasRecord(const QString& videoId) const;
    // The record of `videoId` once the song leaves the collection: nothing
    // when it is not in it, null when no collection is left (the record is
    // to go; its waiting turns are forgotten here).
    std::optional<Value> leavingCollection(const QString& videoId, const Value& stored,
                                           const QString& collectionId);
    // Deletes each file of `paths` unless a record in the box still names it.
    void deleteUnlessNamed(const QStringList& paths);
    std::shared_ptr<unspool::YoutubeUnspool> unspool();

    FileStorage& storage_;
    SettingsManager& settings_;
    devuduv::DEVuduv& client_;
    Options options_;
    std::shared_ptr<larder::Box> box_;
    std::shared_ptr<larder::BoxListenable> listenable_;
    larder::BoxListenable::Token listenerToken_ = 0;
    // Shared with the resolutions running, which can outlive the manager.
    std::shared_ptr<unspool::YoutubeUnspool> unspool_;

    Published<List> downloads_;
    Published<Map> playlists_;
    std::map<QString, std::shared_ptr<Progress>> progress_;
    std::deque<QString> active_;
    std::deque<Map> waiting_;
    int inFlight_ = 0;
    // False once the manager has gone: what it started and is still waiting
    // (a transfer, the clean-up) touches nothing of it when it resumes.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Folds the box's change events of a pass into one refreshData().
    mutable OncePerPass refresh_;
};

}  // namespace tunora::services
