#pragma once

// The parsers that turn the music service's renderers into the program's own
// maps: items (songs, videos, albums, playlists, artists, episodes, profiles),
// song and grid shelves, playlist track lists, shelf continuations and page
// headers.
//
// All functions are pure. Their results share sub-values (endpoints,
// thumbnail lists, run texts) with the decoded answer instead of copying them.
//
// ItemMap keys, in the order the parsers insert them, are "title", "subtitle",
// "thumbnails", "explicit", "aspectRatio", "endpoint", "videoId",
// "playlistId", "playlistRadioId", "type", "description", "artists" (never
// empty when present), "album" and "feedbackToken". A key the answer lacks is
// absent: every item parser ends by removing the keys that hold null or an
// empty text (false, numbers and empty collections stay).
//
// Error contract: a malformed answer throws ProgramError (NavError for a path
// that does not fit): a list row without "flexColumns" or without any run,
// an entry of a contents, run or menu list that is not a map, a type value
// that is not text, a path that indexes past the end of a present list or
// walks into a value of the wrong kind. A missing key is never an error.
// Entries of a kind these parsers do not know are skipped.

#include "platform/core/error.h"
#include "platform/value/value.h"

namespace tunora::devuduv {

// The program's maps are plain Value maps; these names say which shape.
using ItemMap = Map;
using SectionMap = Map;
using HeaderMap = Map;
using ChipMap = Map;

// The item "type" ("SONG", "VIDEO", "ALBUM", "PLAYLIST", "ARTIST", "EPISODE",
// "PROFILE") of a page type or music video type; null for any other value.
const Value& itemCategory(const Value& serviceValue);

// The run-derived keys ("artists", "album", "title", "videoId", "playlistId",
// "playlistRadioId", "feedbackToken") found in a list of text runs or menu
// items; only keys that hold something. Null `entries` gives an empty map.
Map checkRuns(const Value& entries);

// The items of a list of renderer entries, in order. Only items that carry
// "thumbnails" are kept: entries of an unknown kind and items without artwork
// are dropped. `thumbnails` stands in for artwork that a row or card lacks.
List handleContents(const Value& contents, const Value& thumbnails = {});

ItemMap handleMusicResponsiveListItemRenderer(const Value& renderer, const Value& thumbnails = {});
ItemMap handleMusicTwoRowItemRenderer(const Value& renderer, const Value& thumbnails = {});
ItemMap handleMusicMultiRowListItemRenderer(const Value& renderer);
ItemMap handlePlaylistPanelVideoRenderer(const Value& renderer);

// SectionMap: "contents" (a list of ItemMap) is always present; the other
// keys depend on the shelf and some may hold null:
//   song shelf       "title" (may be null), "contents", "trailing" {"text",
//                    "endpoint"} when the shelf links to a search
//   grid             "title" (may be null), "contents", "viewType" "SINGLE_COLUMN"
//   playlist shelf   "contents", "playlistId" and "viewType" "COLUMN" when the
//                    shelf names its playlist, "continuation" (may be null)
//   continuation     "title" null, "contents", "viewType" "COLUMN"
SectionMap handleMusicShelfRenderer(const Value& renderer, const Value& thumbnails = {});
SectionMap handleGridRenderer(const Value& renderer);
SectionMap handleMusicPlaylistShelfRenderer(const Value& renderer);
// `continuation` is the "musicShelfContinuation" object of a continuation answer.
SectionMap handleContinuationContents(const Value& continuation);

// HeaderMap of an artist, album, playlist or similar page, cleaned like an
// item except that "artists" is always present (possibly empty). Keys in
// order: "title", "subtitle", "secondSubtitle", "type", "thumbnails",
// "description", "playlistId", "playlistRadioId", "videoId", "params",
// "channelId", "artists", "album", "privacy". `editHeader` is the playlist's
// edit header, which gives "privacy".
HeaderMap handlePageHeader(const Value& header, const Value& editHeader = {});

}  // namespace tunora::devuduv
