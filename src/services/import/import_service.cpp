/*
 * Runs an import as a lazy sequence of ImportState values. import() chooses a path by the domain
 * found in the link and passes that path's states on one by one. importYouTube() gives the whole
 * link to the library, while importSpotify() fetches a catalogue listing, makes an empty playlist
 * and then searches the music service for each track in turn. Exceptions thrown on either path are
 * turned into text and yielded as the last state.
 */
#include "services/import/import_service.h"

#include "devuduv/devuduv.h"
#include "services/library/library_service.h"
#include "tunora/build_config.h"

#include <exception>
#include <utility>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

ImportState progress(int total, int current, QString message) {
    return ImportState{total, current, std::move(message), false, false};
}

ImportState failure(QString message) { return ImportState{0, 0, std::move(message), false, true}; }

// The empty check is needed because every string contains the empty one: without it an unset
// domain would claim all links.
bool holds(const QString& link, const QString& domain) {
    return !domain.isEmpty() && link.contains(domain);
}

// The text of a failure as the user reads it: our errors' own message,
// without the class prefix of their log form.
QString failureText(std::exception_ptr error) {
    // Rethrowing lets the handlers choose by type. Error stands before std::exception so that its
    // own message is used rather than what().
    try {
        std::rethrow_exception(std::move(error));
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// The text after the first `marker` up to the next `marker`, "?" or the end.
QString idAfter(const QString& link, const QString& marker) {
    // For "x/playlist/abc?si=1" and the marker "/playlist/", the rest is "abc?si=1", the "?"
    // stands at 3 and the result is "abc". A link without the marker gives an empty id.
    const qsizetype start = link.indexOf(marker);
    if (start < 0) {
        return {};
    }
    const QString rest = link.mid(start + marker.size());
    qsizetype end = rest.size();
    // The nearer of the two stops wins. indexOf() gives -1 for one that is absent, which is passed
    // over, so with neither the id runs to the end.
    for (const qsizetype stop : {rest.indexOf(marker), rest.indexOf(u'?')}) {
        if (stop >= 0 && stop < end) {
            end = stop;
        }
    }
    return rest.left(end);
}

// Anything but a list, null included, counts as no items, so a missing field does not fail the
// import.
List listOf(const Value& value) { return value.isList() ? value.toList() : List(); }

// The tracks of a playlist listing in the album listing's shape: each
// item's "track". An item without one (a track since removed from the
// catalogue) cannot be searched for.
List playlistTracks(const Value& items) {
    List tracks;
    for (const Value& item : listOf(items)) {
        if (item.isMap() && item[u"track"_s].isMap()) {
            tracks.append(item[u"track"_s]);
        }
    }
    return tracks;
}

// "name artist artist …" of a catalogue track.
QString searchTextOf(const Value& track) {
    QString text = track[u"name"_s].textOr();
    for (const Value& artist : listOf(track[u"artists"_s])) {
        // An artist without a name adds nothing, which keeps stray blanks out of the query. "Song"
        // by "A" and "B" becomes "Song A B".
        const QString name = artist.isMap() ? artist[u"name"_s].textOr() : QString();
        if (!name.isEmpty()) {
            text += u' ' + name;
        }
    }
    return text;
}

}  // namespace

ImportDomains ImportDomains::fromBuild() {
    return {QString::fromUtf8(build::kCatalogueLinkDomain), LinkDomains::fromBuild()};
}

const QString ImportService::kCatalogueUnavailable =
    u"Importing from Spotify is not available in this version of Tunora Music."_s;

// hasCredentials() must be asked before the next initialiser moves `options.spotify` away. Members
// are initialised in the order of their declaration, so catalogueReady_ has to stay declared ahead
// of spotify_.
ImportService::ImportService(devuduv::DEVuduv& client, LibraryService& library, Options options)
    : client_(client),
      library_(library),
      domains_(std::move(options.domains)),
      catalogueReady_(options.spotify.hasCredentials()),
      spotify_(std::move(options.spotify), std::move(options.spotifyOptions)) {}

ImportService::States ImportService::import(QString link) {
    link = link.trimmed();
    std::optional<States> path;
    // The order decides for a link that holds several domains: the catalogue is tested first and
    // wins.
    if (holds(link, domains_.catalogueDomain)) {
        path.emplace(importSpotify(link));
    } else if (holds(link, domains_.video.shortDomain) || holds(link, domains_.video.mainDomain)) {
        path.emplace(importYouTube(link));
    }
    if (!path) {
        ImportState invalid = failure(u"Invalid URL"_s);
        co_yield invalid;
        co_return;
    }
    // The inner sequence is advanced only when the listener asks for the next state, so it stays
    // as lazy as this one. It lives in this coroutine's frame, so destroying the outer sequence
    // ends the inner one as well.
    auto it = co_await path->begin();
    while (it != path->end()) {
        co_yield *it;
        co_await ++it;
    }
}

ImportService::States ImportService::importYouTube(QString link) {
    ImportState state = progress(0, 0, u"Importing YouTube Playlist..."_s);
    co_yield state;
    std::optional<QString> answer;
    QString error;
    try {
        Task<QString> importing = library_.importPlaylist(link);
        answer = co_await std::move(importing);
    } catch (...) {
        // C++ allows no co_yield inside a handler, so only the text is kept here and the state is
        // yielded after the block.
        error = failureText(std::current_exception());
    }
    // No answer means that the call threw. Otherwise the library tells its outcome as text, so
    // success is what remains once the known refusals are ruled out; "Error importing playlist",
    // for one, is caught by the word "Error".
    if (!answer) {
        state = failure(u"Failed to import: "_s + error);
    } else if (*answer == u"Invalid Url"_s) {
        state = failure(u"Invalid URL"_s);
    } else if (answer->contains(u"Error"_s) || *answer == u"Playlist is already added"_s) {
        // Nothing was imported: no success mark.
        state = failure(*answer);
    } else {
        state = ImportState{1, 1, *answer, true, false};
    }
    co_yield state;
}

ImportService::States ImportService::importSpotify(QString link) {
    if (!catalogueReady_) {
        ImportState unavailable = failure(kCatalogueUnavailable);
        co_yield unavailable;
        co_return;
    }
    ImportState state = progress(0, 0, u"Connecting to Spotify..."_s);
    co_yield state;
    std::optional<QString> error;
    try {
        // The token comes before the look at the link, so a failure to get one is what the user
        // reads even when the link is neither a playlist nor an album.
        Task<QString> tokenFetch = spotify_.getAccessTokenCC();
        const QString token = co_await std::move(tokenFetch);

        // The id and the listing follow the same marker: a playlist link that
        // also holds "/album/" somewhere stays a playlist.
        const bool isPlaylist = link.contains(u"/playlist/"_s);
        const bool isAlbum = !isPlaylist && link.contains(u"/album/"_s);
        if (!isPlaylist && !isAlbum) {
            state = failure(u"Invalid Spotify URL"_s);
            co_yield state;
            co_return;
        }
        state = progress(0, 0, u"Fetching Playlist Tracks..."_s);
        co_yield state;

        List tracks;
        QString name;
        // Both branches leave bare track maps in `tracks`: an album lists them directly, while a
        // playlist wraps each one and goes through playlistTracks() first.
        if (isAlbum) {
            const QString id = idAfter(link, u"/album/"_s);
            Task<Map> listing = spotify_.getAllAlbumTracks(token, id);
            const Map album = co_await std::move(listing);
            tracks = listOf(album.value(u"tracks"_s));
            name = album.value(u"playlistName"_s).textOr();
        } else {
            const QString id = idAfter(link, u"/playlist/"_s);
            Task<Map> listing = spotify_.getAllTracksOfPlaylist(token, id);
            const Map playlist = co_await std::move(listing);
            tracks = playlistTracks(playlist.value(u"tracks"_s));
            name = playlist.value(u"playlistName"_s).textOr();
        }
        // Tested before the playlist is made, so an empty listing leaves no empty playlist in the
        // library.
        if (tracks.isEmpty()) {
            state = failure(u"No tracks found"_s);
            co_yield state;
            co_return;
        }

        const int total = int(tracks.size());
        state = progress(total, 0, u"Created Playlist: "_s + name);
        co_yield state;
        // A blank name makes createPlaylistKey() throw, which ends the import through the handler
        // below with no playlist made.
        Task<QString> creation = library_.createPlaylistKey(name);
        const QString key = co_await std::move(creation);

        int counter = 0;
        for (const Value& track : tracks) {
            // Concerns albums only, since playlistTracks() has already dropped such items. A
            // skipped entry takes no number, so `counter` moves on only for tracks that are
            // searched.
            if (!track.isMap()) {
                continue;
            }
            const QString text = searchTextOf(track);
            ++counter;
            state = progress(total, counter, u"Searching: "_s + text);
            co_yield state;
            Task<std::optional<devuduv::ItemMap>> search = findSongOnYouTube(text);
            const std::optional<devuduv::ItemMap> song = co_await std::move(search);
            if (!song) {
                state = progress(total, counter, u"Not found: "_s + text);
            } else {
                // Unlike a failed search, a failed addition throws and ends the import at this
                // track.
                Task<QString> addition = library_.addToPlaylist(*song, key);
                co_await std::move(addition);
                state =
                    progress(total, counter, u"Imported: "_s + song->value(u"title"_s).textOr());
            }
            co_yield state;
        }
        state = ImportState{total, counter, u"Import Complete"_s, true, false};
        co_yield state;
    } catch (...) {
        // Kept for after the block, for the same reason as in importYouTube(). States yielded
        // before the failure have already reached the listener.
        error = failureText(std::current_exception());
    }
    if (error) {
        state = failure(u"Error: "_s + *error);
        co_yield state;
    }
}

Task<std::optional<devuduv::ItemMap>> ImportService::findSongOnYouTube(QString query) {
    // Every failure in here is swallowed and reads as "not found", so one bad search costs
    // importSpotify() a single track and not the whole import.
    try {
        Task<devuduv::SearchResult> search =
            client_.search(std::move(query), devuduv::SearchArgs{.filter = u"songs"_s});
        const devuduv::SearchResult result = co_await std::move(search);
        const Value& sections = result.value(u"sections"_s);
        // Each level is tested before it is indexed. Only the first item of the first section is
        // considered: if that is not a map, nothing is found, whatever follows it.
        if (sections.isList() && !sections.toList().isEmpty()) {
            const Value& contents = sections[0][u"contents"_s];
            if (contents.isList() && !contents.toList().isEmpty() && contents[0].isMap()) {
                co_return contents[0].toMap();
            }
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

}  // namespace tunora::services
