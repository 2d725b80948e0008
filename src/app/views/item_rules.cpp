/*
 * Decides from the keys of an item what a row or card shows and what a gesture on it does, without
 * touching a model or a view. has() settles whether a key counts as present, while textOf() and
 * isTrue() treat a value of the wrong type as absent. Where a function makes several tests, their
 * order is the precedence. The last functions hold layout and paging arithmetic and the copy
 * handed to the player.
 */
#include "app/views/item_rules.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

// A key holding null counts as absent. Any other value counts as present whatever its type, so
// textOf() may still give an empty string after has() said yes.
bool has(const Map& map, const QString& key) {
    const Value* value = map.find(key);
    return value != nullptr && !value->isNull();
}

namespace {

QString textOf(const Map& map, const QString& key) {
    const Value* value = map.find(key);
    return value != nullptr && value->isText() ? value->toText() : QString();
}

bool isTrue(const Map& map, const QString& key) {
    const Value* value = map.find(key);
    return value != nullptr && value->isBool() && value->toBool();
}

QString joinPieces(const QStringList& pieces, const QString& separator) { return pieces.join(separator).trimmed(); }

}  // namespace

QString songTileSubtitle(const Map& item) {
    // A subtitle that is present wins even when it is empty or not text; the artists are then not
    // consulted.
    if (has(item, u"subtitle"_s)) {
        return textOf(item, u"subtitle"_s);
    }
    QStringList names;
    const Value& artists = item.value(u"artists"_s);
    if (artists.isList()) {
        for (const Value& artist : artists.toList()) {
            if (artist.isMap() && artist[u"name"_s].isText()) {
                names.append(artist[u"name"_s].toText());
            }
        }
    }
    if (names.isEmpty()) {
        const Value& album = item.value(u"album"_s);
        if (album.isMap() && album[u"name"_s].isText()) {
            names.append(album[u"name"_s].toText());
        }
    }
    return names.join(u" \u00b7 "_s);
}

QString songTileThumbnail(const Map& item) {
    const Value& thumbnails = item.value(u"thumbnails"_s);
    if (!thumbnails.isList()) {
        return {};
    }
    for (const Value& thumbnail : thumbnails.toList()) {
        if (!thumbnail.isMap()) {
            continue;
        }
        const Value& width = thumbnail[u"width"_s];
        // Takes the first that is wide enough in list order, not the closest: widths 40, 120 and
        // 60 give the one of 120. If none reaches 50, the row has no image address.
        if (width.isNumber() && width.toDouble() >= 50) {
            return thumbnail[u"url"_s].textOr();
        }
    }
    return {};
}

double aspectRatio(const Map& item) {
    const Value& ratio = item.value(u"aspectRatio"_s);
    // A zero or negative ratio would make an infinite or negative box.
    return ratio.isNumber() && ratio.toDouble() > 0 ? ratio.toDouble() : 1.0;
}

// aspectRatio() is above zero, so the division is defined: a ratio of 2 gives 25, and a missing
// one gives 50.
double songTileImageHeight(const Map& item) { return 50.0 / aspectRatio(item); }

bool leadsToBrowse(const Map& item) { return has(item, u"endpoint"_s) && !has(item, u"videoId"_s); }

// An item with an endpoint and no "videoId" browses even if it is marked as a chart. Play is what
// remains, also for an empty map, so callers must first make sure the row exists.
TileTap songTileTap(const Map& item) {
    if (leadsToBrowse(item)) {
        return TileTap::Browse;
    }
    if (isTrue(item, u"isChart"_s)) {
        return TileTap::ChartSearch;
    }
    return TileTap::Play;
}

QString chartQuery(const Map& item) { return textOf(item, u"title"_s) + u' ' + textOf(item, u"subtitle"_s); }

QString episodeDescription(const Map& item) {
    if (textOf(item, u"type"_s) != u"EPISODE"_s || !has(item, u"description"_s)) {
        return {};
    }
    const QString description = textOf(item, u"description"_s);
    const qsizetype lineBreak = description.indexOf(u'\n');
    // The line feed itself is cut too: "Part 1", a line feed and "Notes" give "Part 1".
    return lineBreak < 0 ? description : description.left(lineBreak);
}

LongPress songTileLongPress(const Map& item) {
    return has(item, u"videoId"_s) ? LongPress::SongWindow : LongPress::None;
}

QString firstThumbnailUrl(const Map& item) {
    const Value& thumbnails = item.value(u"thumbnails"_s);
    if (!thumbnails.isList() || thumbnails.toList().isEmpty() || !thumbnails[0].isMap()) {
        return {};
    }
    return thumbnails[0][u"url"_s].textOr();
}

int searchTileImageRadius(const Map& item) {
    const QString type = textOf(item, u"type"_s);
    return type == u"ARTIST"_s || type == u"PROFILE"_s ? 30 : 3;
}

// Unlike songTileTap(), this ignores "isChart" and gives None when there is nothing to play or
// open.
TileTap searchTileTap(const Map& item) {
    if (has(item, u"videoId"_s)) {
        return TileTap::Play;
    }
    return has(item, u"endpoint"_s) ? TileTap::Browse : TileTap::None;
}

LongPress searchTileLongPress(const Map& item) {
    if (has(item, u"videoId"_s)) {
        return LongPress::SongWindow;
    }
    return has(item, u"endpoint"_s) ? LongPress::PlaylistWindow : LongPress::None;
}

// The chart address is tested first, so it decides even when the item also has an endpoint or a
// "videoId".
CardTap cardTap(const Map& item) {
    if (has(item, u"chartUrl"_s)) {
        return CardTap::ChartDetails;
    }
    if (leadsToBrowse(item)) {
        return CardTap::Browse;
    }
    return CardTap::Play;
}

LongPress cardLongPress(const Map& item) {
    if (has(item, u"videoId"_s)) {
        return LongPress::SongWindow;
    }
    if (has(item, u"playlistId"_s)) {
        return LongPress::PlaylistWindow;
    }
    return LongPress::None;
}

QString cardSubtitle(const Map& item) {
    QStringList pieces;
    if (has(item, u"subtitle"_s)) {
        pieces = textOf(item, u"subtitle"_s).split(u'\u2022');
    } else if (has(item, u"description"_s)) {
        pieces = textOf(item, u"description"_s).split(u',');
    } else if (has(item, u"year"_s)) {
        const Value& year = item.value(u"year"_s);
        pieces.append(year.isInteger() ? QString::number(year.toInteger()) : year.textOr());
    }
    return joinPieces(pieces, u" \u2022 "_s);
}

int cardHeight(double availableWidth) { return availableWidth > 600 ? 200 : 150; }

SectionBody sectionBody(const Map& section, bool isMore) {
    const QString viewType = textOf(section, u"viewType"_s);
    // A "more" view is a column whatever the section says. An unknown or absent view type ends as
    // cards.
    if (isMore || viewType == u"SINGLE_COLUMN"_s) {
        return SectionBody::Column;
    }
    return viewType == u"COLUMN"_s ? SectionBody::SongPages : SectionBody::Cards;
}

// Up to five items share one page, which avoids a second page holding a single row; from six on, a
// page has four rows.
int rowsPerPage(int itemCount) { return itemCount <= 5 ? itemCount : 4; }

int pageCount(int itemCount) {
    const int rows = rowsPerPage(itemCount);
    // Rounds up so that a partly filled page counts: 6 items in fours give (6 + 3) / 4 = 2 pages.
    // No items means 0 rows, which must not reach the division.
    return rows == 0 ? 0 : (itemCount + rows - 1) / rows;
}

bool atScrollEnd(double pixels, double maxExtent) { return pixels == maxExtent; }

bool mayFetchNext(bool loaded, bool loadingMore, const Value& continuation) {
    // Refusing while a fetch is running keeps one continuation from being asked for twice; a null
    // continuation means there is nothing further to ask for.
    return loaded && !loadingMore && !continuation.isNull();
}

// Keys set on the copy do not reach the original. Nested maps and lists are not walked but taken
// over as they are.
Map shallowCopy(const Map& map) {
    Map copy = Map::withCapacity(map.size());
    for (const auto& [key, value] : map) {
        copy.insert(key, value);
    }
    return copy;
}

}  // namespace tunora::app
