#pragma once

// LyricsService: the lyrics of a song, preferably time-synced, from LRCLIB.
// Holds no state between calls; several lookups may run at once. It must
// outlive the lookups it started.

#include "platform/async/task.h"
#include "platform/http/http_client.h"
#include "services/lyrics/lrcnet_api.h"
#include "services/lyrics/lyrics.h"

#include <optional>

namespace tunora::services {

class LyricsService {
  public:
    explicit LyricsService(LrclibConfig config = LrclibConfig::fromBuild());

    // `duration` is the track length in whole seconds as text. Fails as
    // getLRCNetAPILyrics does.
    Task<Lyrics> getLyrics(std::optional<QString> album, std::optional<QString> artist,
                           std::optional<QString> duration, std::optional<QString> title);

  private:
    LrclibConfig config_;
    HttpClient http_;
};

}  // namespace tunora::services
