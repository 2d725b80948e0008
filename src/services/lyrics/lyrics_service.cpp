/*
 * Hands one lyrics lookup on to LRCLIB, using the configuration and HTTP client the service holds.
 */
#include "services/lyrics/lyrics_service.h"

namespace tunora::services {

LyricsService::LyricsService(LrclibConfig config) : config_(std::move(config)) {}

Task<Lyrics> LyricsService::getLyrics(std::optional<QString> album, std::optional<QString> artist,
                                      std::optional<QString> duration,
                                      std::optional<QString> title) {
    // All four texts share one type, so the compiler would not notice two of them swapped.
    co_return co_await getLRCNetAPILyrics(http_, config_, std::move(title), std::move(album),
                                          std::move(artist), std::move(duration));
}

}  // namespace tunora::services
