#pragma once

// BackupDocument: the JSON object of a backup file.
//
//   {"name": "Tunora", "type": "backup", "version": 1,
//    "data": {"playlists": {...}, "settings": {...}, "favourites": {...},
//             "song_history": {...}, "downloads": {...}}}
//
// "data" holds the parts the user chose, each the whole box under its keys
// (LIBRARY, SETTINGS without "DEVUDUV_AUTH", FAVOURITES, SONG_HISTORY,
// DOWNLOADS), records exactly as stored. A document is accepted when its
// "name" is "Tunora" or its "type" is "backup".

#include "platform/core/error.h"
#include "platform/value/value.h"

#include <QString>

#include <optional>
#include <vector>

namespace tunora::services {

// A backup that cannot be restored: not a JSON object, or "data" or one of
// its parts of the wrong kind.
class BackupError : public Error {
  public:
    using Error::Error;
};

enum class BackupPart { Playlists, Settings, Favourites, SongHistory, Downloads };

struct BackupDocument {
    static const QString kName;  // "Tunora"
    static const QString kType;  // "backup"
    static constexpr int kVersion = 1;

    // The key of the part in "data".
    static QString partKey(BackupPart part);
    // The box a part is read from and restored to.
    static QString boxName(BackupPart part);

    // A document of the chosen parts, read from the open boxes now.
    static Map build(const std::vector<BackupPart>& parts);
    // A document around `data`.
    static Map wrap(Map data);

    // Whether a document is one of ours.
    static bool accepts(const Map& document);

    // The parts a restore writes, each checked before anything is written.
    struct Restore {
        std::optional<Map> settings;
        std::optional<Map> favourites;
        std::optional<Map> playlists;
        std::optional<Map> songHistory;
        std::optional<Map> downloads;
    };
    // BackupError for a "data" that is not an object, a part that is not an
    // object, a record (an entry of any part but the settings) that is not
    // an object, or a key no box can hold (over 255 bytes of UTF-8). A
    // missing or null "data" or part is left out; "DEVUDUV_AUTH" is left out
    // of the settings.
    static Restore restoreParts(const Map& document);
};

}  // namespace tunora::services
