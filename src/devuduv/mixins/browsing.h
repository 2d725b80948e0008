#pragma once

// Browse pages: the parsers of a page's section list (shelves of every kind,
// the carousel's header and the chip cloud), and BrowsingMixin, the
// operations that read browse pages, their next pages, the watch-next queue,
// playlist songs and song details, and send the watch-history ping.
//
// Parsers: error contract as in mixins/parsers.h; besides, a carousel without
// header.musicCarouselShelfBasicHeaderRenderer, a "numItemsPerColumn" that is
// not a text holding a whole number and a chip entry without
// "chipCloudChipRenderer" are malformed (ProgramError).

#include "devuduv/mixins/parsers.h"
#include "platform/async/task.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tunora::devuduv {

// One SectionMap per entry of a section list's contents, in order: a
// carousel, a playlist track list, a song shelf (given `thumbnails` for rows
// without artwork) or a grid, tested in that order; an entry of any other
// kind gives {"contents": []}.
List handleOuterContents(const Value& contents, const Value& thumbnails = {});

// A carousel: the keys of handleHeader, "viewType" ("ROW", or "COLUMN" for
// four or more items per column), "thumbnails" (present, may be null) and
// "contents".
SectionMap handleMusicCarouselShelfRenderer(const Value& renderer);

// The carousel header's part of the section: "title", "strapline" and
// "trailing" {"text", "playable", "endpoint"}, each only when found. A
// playable trailing button starts the endpoint's playlist; otherwise the
// endpoint opens a page of more items.
Map handleHeader(const Value& header);

// One ChipMap per entry of a chip cloud: "title", "selected" (false when the
// answer does not say) and "endpoint"; "title" and "endpoint" are present
// even when null.
List handleChips(const Value& chips);

// BrowseResult: what browse() and browseContinuation() give.
//   "header"        HeaderMap, when the page has a header
//   "chips"         list of ChipMap, when the page's section list has a chip cloud
//   "continuation"  continuation string or null, whenever the page had contents
//   "sections"      list of SectionMap, always (empty for an empty answer)
//   "addToLast"     true on a continuation page that continues a shelf: its
//                   one section belongs to the end of the caller's last one
// browseContinuation() gives an empty map when there was nothing to continue.
using BrowseResult = Map;
// MoreItemsResult: "items" (list of ItemMap) and "continuation" (continuation
// string, or null at the end of the shelf).
using MoreItemsResult = Map;

// The arguments of getNextSongList(); at least one id is needed for a request.
struct NextSongListArgs {
    std::optional<QString> videoId{};
    std::optional<QString> playlistId{};
    // A radio of the video: no watch-endpoint configuration, "params" "wAEB".
    bool radio = false;
    // Sent as "params", over the radio's.
    std::optional<QString> params{};
};

// The id without a leading "VL".
QString playlistIdTrimmer(const QString& playlistId);

// The browse operations of DEVuduv. `Client` is the class that derives from
// YTClient and this mixin.
//
// Error contract: a request that fails gives an empty answer (YTClient's
// contract), which reads as a page without contents. The operations throw
// ProgramError (NavError for a path that does not fit) for a malformed
// answer: browse() also for a header object of no known kind or a section
// list without "contents", getPlaylistSongs() for a page without the
// playlist's song list, which is what a failed request gives too.
// getNextSongList() never fails.
template <class Client>
class BrowsingMixin {
  public:
    // A page, by default with its next page merged in (`limit` pages in all).
    // `body` is a browse endpoint; null means the home feed. A non-empty
    // `additionalParams` hands the call to browseContinuation().
    Task<BrowseResult> browse(Value body = {}, QString additionalParams = {}, int limit = 2);
    // The page after the one that handed out `continuation`.
    Task<BrowseResult> browseContinuation(QString continuation, Value body = {}, int limit = 1);
    // The next items of a playlist shelf.
    Task<MoreItemsResult> getMoreItems(QString continuation);

    // The watch-next queue of a video or a playlist, rows in answer order;
    // empty for any failure and when neither id is given (no request then).
    Task<List> getNextSongList(NextSongListArgs args);
    // The first page of a playlist's songs; the id may carry its "VL".
    Task<List> getPlaylistSongs(QString playlistId);
    // The details of one video, every key present (null where the answer
    // lacks a value); none when the answer has no details.
    Task<std::optional<ItemMap>> getSongDetails(QString videoId);
    // Marks the video as played in the service's watch history. A failed
    // request ends the ping quietly; an answer without the tracking address
    // throws ProgramError (callers detach the ping).
    Task<> addYoutubeHistory(QString videoId);
    // Whole days since 1970-01-01 00:00 UTC, by the client's clock.
    std::int64_t getDatestamp() const;

  protected:
    BrowsingMixin() = default;
    ~BrowsingMixin() = default;

  private:
    Client& client() { return static_cast<Client&>(*this); }
    const Client& client() const { return static_cast<const Client&>(*this); }
};

}  // namespace tunora::devuduv
