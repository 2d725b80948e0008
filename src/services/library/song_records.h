#pragma once

// SongRecords: one of the boxes of song records the services keep, as a
// page lists it: the favourites ("FAVOURITES", written by favourites.h), the
// play history ("SONG_HISTORY", written by history/add_history.h) or the
// downloads ("DOWNLOADS", written by the download manager). It follows the
// box from construction until stop() or destruction, calling `changed`
// after every change, and removes a favourite or a play on request (a
// download goes through the download manager, which deletes its file too).
//
// Entries are handed out by the text of their key: a key restored from a
// backup may be an integer, and removal finds it by that text.
//
// Error contract: construction throws LarderError when the box is not open.
// The reads throw the store's errors; a removal on a box closed since
// removes nothing, and a failed write reaches its caller.

#include "platform/async/task.h"
#include "platform/value/value.h"
#include "services/core/box_follower.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tunora::larder {
class Box;
}

namespace tunora::services {

enum class SongShelf { Favourites, PlayHistory, Downloads };

class SongRecords {
  public:
    SongRecords(SongShelf shelf, std::function<void()> changed);

    SongShelf shelf() const { return shelf_; }
    // Every entry, as (key text, record), in the box's key order.
    std::vector<std::pair<QString, Value>> entries() const;
    qsizetype count() const;
    // The records the downloads pages list (DownloadManager::isListed()).
    qsizetype listedDownloads() const;

    // Deletes the entry whose key reads `key`; complete when the deletion
    // is written, and nothing when the box lacks it. The task keeps the box
    // alive: it may outlive these records. ProgramError for the downloads.
    Task<> remove(QString key) const;

    void stop() { follower_.stop(); }

  private:
    SongShelf shelf_;
    std::shared_ptr<larder::Box> box_;
    BoxFollower follower_;
};

}  // namespace tunora::services
