#pragma once

// The rules of the shared item views (song rows, cards, shelves), as plain
// functions over the service's maps so that they are tested without a
// window. A key that is absent or null counts as absent.

#include "platform/value/value.h"

#include <QString>

namespace tunora::app {

// True when the map holds the key with a non-null value.
bool has(const Map& map, const QString& key);

// ---- Song rows -----------------------------------------------------------

// "subtitle" unchanged when present; else the artists' names, or else the
// album's name, joined by " · ".
QString songTileSubtitle(const Map& item);

// The address of the first thumbnail at least 50 wide (list order), or "".
QString songTileThumbnail(const Map& item);

// The height of the row's 50-wide image: 50 / "aspectRatio" (50 without one).
double songTileImageHeight(const Map& item);

// An item with "endpoint" and no "videoId" opens a browse page.
bool leadsToBrowse(const Map& item);

enum class TileTap { Browse, ChartSearch, Play, None };
TileTap songTileTap(const Map& item);

// A chart row's search: "title", a space, "subtitle" (nothing after the
// space without one).
QString chartQuery(const Map& item);

// An "EPISODE" row's description: up to its first line break; "" for other
// rows and without a description.
QString episodeDescription(const Map& item);

enum class LongPress { None, SongWindow, PlaylistWindow };
// Rows open the song window for an item with "videoId", nothing otherwise.
LongPress songTileLongPress(const Map& item);

// ---- Search result rows ----------------------------------------------------
//
// The search page's rows (and its item suggestions) follow rules of their
// own: the first thumbnail whatever its width, artists and profiles in a
// circle, only "subtitle" as the subtitle, and a row that has neither a
// "videoId" nor an "endpoint" does nothing.

enum class RowRules { Shelf, Search };

// The first "thumbnails" entry's address, or "" (every window, the player
// and the search rows show that one).
QString firstThumbnailUrl(const Map& item);
// The search row's artwork: the first "thumbnails" entry's address, or "".
inline QString searchTileThumbnail(const Map& item) { return firstThumbnailUrl(item); }
// 30 (a circle at width 50) for "ARTIST" and "PROFILE", else 3.
int searchTileImageRadius(const Map& item);
// "videoId" plays, else "endpoint" opens its browse page, else nothing.
TileTap searchTileTap(const Map& item);
// "videoId" opens the song window, else "endpoint" the playlist window.
LongPress searchTileLongPress(const Map& item);

// ---- Cards ---------------------------------------------------------------

enum class CardTap { ChartDetails, Browse, Play };
CardTap cardTap(const Map& item);
// Cards also open the playlist window for an item with "playlistId".
LongPress cardLongPress(const Map& item);

// "subtitle" split at "•", else "description" split at ",", else "year";
// joined with " • " and trimmed; "" for no subtitle.
QString cardSubtitle(const Map& item);

// 200 when the row has more than 600 logical pixels, else 150.
int cardHeight(double availableWidth);
// The card row: the card, its title and subtitle lines.
inline int cardRowHeight(double availableWidth) { return cardHeight(availableWidth) + 102; }
// "aspectRatio", or 1.
double aspectRatio(const Map& item);

// ---- Shelves -------------------------------------------------------------

enum class SectionBody { SongPages, Cards, Column };
// "COLUMN" gives song pages, "SINGLE_COLUMN" or a shelf of a "more" page a
// plain column, anything else cards.
SectionBody sectionBody(const Map& section, bool isMore);

// Song pages hold 4 rows; a shelf of 5 or fewer items fits on one page.
int rowsPerPage(int itemCount);
int pageCount(int itemCount);

// Lists of shelves page only when the scroll position equals the maximum
// extent exactly: no margin, not "at least".
bool atScrollEnd(double pixels, double maxExtent);

// A holder may start the next page only from its loaded state, with no page
// load under way and a continuation present.
bool mayFetchNext(bool loaded, bool loadingMore, const Value& continuation);

// A copy for the playback service: a new map with the same entries, so it
// never shares the map a view shows.
Map shallowCopy(const Map& map);

}  // namespace tunora::app
