/*
 * Answers questions about loosely typed item maps, checking a value's type before relying on it,
 * so that a missing or unexpected field means a hidden row or no link.
 */
#include "app/windows/playlist_window_rules.h"

#include "app/views/item_rules.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

// A missing or non-boolean "isPredefined" counts as not custom; only an explicit false does.
bool isCustomPlaylist(const Map& item) {
    const Value& predefined = item.value(u"isPredefined"_s);
    return predefined.isBool() && !predefined.toBool();
}

bool playlistShowsRadio(const Map& item) {
    return has(item, u"playlistId"_s) && item.value(u"type"_s).textOr() == u"ARTIST"_s;
}

bool playlistShowsArtists(const Map& item) {
    const Value& artists = item.value(u"artists"_s);
    return artists.isList() && !artists.toList().isEmpty();
}

QString playlistLibraryKey(const Map& item) {
    if (has(item, u"playlistId"_s)) {
        return item.value(u"playlistId"_s).textOr();
    }
    const Value& endpoint = item.value(u"endpoint"_s);
    return endpoint.isMap() ? endpoint[u"browseId"_s].textOr() : QString();
}

// The artist case is decided first and never falls through: an artist without a "browseId" has no
// link even with a "playlistId". Channel "abc" gives origin + "/channel/abc"; playlist "p1" gives
// origin + "/playlist?list=p1".
std::optional<QString> playlistShareLink(const Map& item, const QString& origin) {
    if (item.value(u"type"_s).textOr() == u"ARTIST"_s) {
        const Value& endpoint = item.value(u"endpoint"_s);
        const QString channel = endpoint.isMap() ? endpoint[u"browseId"_s].textOr() : QString();
        if (channel.isEmpty()) {
            return std::nullopt;
        }
        return origin + u"/channel/"_s + channel;
    }
    const QString id = item.value(u"playlistId"_s).textOr();
    if (id.isEmpty() || isCustomPlaylist(item)) {
        return std::nullopt;
    }
    return origin + u"/playlist?list="_s + id;
}

}  // namespace tunora::app
