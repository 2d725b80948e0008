#pragma once

// The lyrics lookup against LRCLIB: an exact request by track, artist, album
// and duration, and a free-text search ranked by fuzzy matching. Every step
// logs under "LRCNetAPI".
//
// Error contract: the lookup functions throw LyricsError ("Failed to get
// lyrics" for a status other than 200 or an empty search; a clear message for
// an answer that is not JSON or a record without its texts) and HttpError
// when LRCLIB cannot be reached. getLRCNetAPILyrics fails only when its
// search path fails.

#include "platform/async/task.h"
#include "platform/core/error.h"
#include "services/lyrics/lyrics.h"

#include <QUrl>

#include <optional>

namespace tunora {
class HttpClient;
}

namespace tunora::services {

class LyricsError : public Error {
  public:
    using Error::Error;
    QString toString() const override { return QStringLiteral("LyricsError: ") + message(); }
};

// Where LRCLIB lives: the base address, ending in "/", to which "api/get"
// and "api/search" are appended.
struct LrclibConfig {
    QUrl base;
    static LrclibConfig fromBuild();
};

// The whole lookup: the exact request when artist, album and duration are
// all known, kept when it has synced lyrics or when the best search result
// is the same song (ratio of their song texts above 90); else the best search
// result.
Task<Lyrics> getLRCNetAPILyrics(HttpClient& http, const LrclibConfig& config,
                                std::optional<QString> title, std::optional<QString> album,
                                std::optional<QString> artist, std::optional<QString> duration);

// GET api/get with "track_name", "artist_name", "album_name" and "duration".
Task<Lyrics> getLRCNetLyrics(HttpClient& http, const LrclibConfig& config, QString title,
                             QString artist, QString album, QString duration);

// GET api/search with "q" (the song text) and "artist_name" when the artist
// is known: every result, in the answer's order.
Task<QList<Lyrics>> searchLRCNetLyrics(HttpClient& http, const LrclibConfig& config,
                                       std::optional<QString> title, std::optional<QString> album,
                                       std::optional<QString> artist);

// The best search result: the best match among those with synced lyrics
// when its song text has a ratio of at least 80 with that of the best match
// among all; otherwise the best match among all.
Task<Lyrics> searchSingleLRCNetLyrics(HttpClient& http, const LrclibConfig& config,
                                      std::optional<QString> title, std::optional<QString> album,
                                      std::optional<QString> artist);

// The parts that are present joined by single spaces: title, artist, album.
QString songText(const std::optional<QString>& title, const std::optional<QString>& artist,
                 const std::optional<QString>& album);
QString songText(const Lyrics& lyrics);

}  // namespace tunora::services
