#pragma once

// The parsers of a browse page's section list: shelves of every kind, the
// carousel's header and the chip cloud. The browse operations read pages
// through these.
//
// Error contract as in mixins/utils.h; besides, a carousel without
// header.musicCarouselShelfBasicHeaderRenderer, a "numItemsPerColumn" that is
// not a text holding a whole number and a chip entry without
// "chipCloudChipRenderer" are malformed (ProgramError).

#include "devuduv/mixins/utils.h"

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

}  // namespace tunora::devuduv
