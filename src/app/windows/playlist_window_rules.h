#pragma once

// The rows of the playlist window for an album, playlist, artist or custom
// playlist map, as plain functions.

#include "platform/value/value.h"

#include <QString>

#include <optional>

namespace tunora::app {

// A custom playlist of the library: "isPredefined" is false.
bool isCustomPlaylist(const Map& item);
// The rename row: custom playlists only.
inline bool playlistShowsRename(const Map& item) { return isCustomPlaylist(item); }
// Start Radio: an artist with a "playlistId".
bool playlistShowsRadio(const Map& item);
// Artists: a non-empty "artists" list.
bool playlistShowsArtists(const Map& item);
// The library key: "playlistId", else the endpoint's "browseId".
QString playlistLibraryKey(const Map& item);

// The shared link: an artist's channel, or a playlist of the service. A
// custom playlist's "playlistId" is a key of our own library, which the
// service does not know: it has no link, nor has an item without an id.
std::optional<QString> playlistShareLink(const Map& item, const QString& origin);

}  // namespace tunora::app
