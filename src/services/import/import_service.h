#pragma once

// ImportService: turns a pasted link into an entry of the library, reporting
// its progress as a sequence of ImportState values.
//
//   link holds             path
//   the catalogue domain   a new own playlist filled with the music
//                          service's first song for each catalogue track
//   the short-link domain  LibraryService::importPlaylist
//   the video main domain  LibraryService::importPlaylist
//   none of them           (0, 0, "Invalid URL", error)
//
// States, written (total, current, message, complete, error):
//   music service  (0,0,"Importing YouTube Playlist...")
//                  then (1,1,answer,complete), or (0,0,answer,error) for an
//                  answer holding "Error" and for "Playlist is already
//                  added" (nothing was imported); the library's "Invalid
//                  Url" reads (0,0,"Invalid URL",error), the one text of an
//                  unusable link
//   catalogue      without credentials in the build, at once and asking
//                  nothing: (0,0,kCatalogueUnavailable,error)
//                  (0,0,"Connecting to Spotify...")
//                  [token]  bad link: (0,0,"Invalid Spotify URL",error)
//                  (0,0,"Fetching Playlist Tracks...")
//                  no tracks: (0,0,"No tracks found",error)
//                  (N,0,"Created Playlist: <name>"), the playlist is made
//                  per track i: (N,i,"Searching: <text>") then
//                  (N,i,"Not found: <text>") or (N,i,"Imported: <title>")
//                  (N,N,"Import Complete",complete)
//   any failure    (0,0,"Error: <text>",error) after the states so far
// The search text is the track's name, then a blank and each artist's name.
// A playlist's catalogue items carry their track under "track"; an item
// whose "track" is null (removed from the catalogue) is left out and not
// counted.
//
// The sequence is lazy and single-listener: nothing runs until it is first
// advanced, each state waits until the listener asks for the next, and
// destroying the sequence ends the import at the state it waits at. An own
// playlist keeps the songs added so far. Failures never leave the sequence:
// each becomes its last state, with the error flag.
//
// The service, its client and its library service must outlive every
// sequence it hands out; one service serves one import.

#include "devuduv/mixins/parsers.h"
#include "platform/async/task.h"
#include "services/core/service_support.h"
#include "services/spotify/spotify_service.h"

#include <QCoroAsyncGenerator>
#include <QString>

#include <optional>

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::services {

class LibraryService;

struct ImportState {
    int total = 0;    // items of the import; 0 until they are counted
    int current = 0;  // items handled so far, 1-based while one is handled
    QString message;
    bool isComplete = false;
    bool isError = false;

    friend bool operator==(const ImportState&, const ImportState&) = default;
};

// The domains that classify a link; an empty one matches nothing.
struct ImportDomains {
    QString catalogueDomain;
    LinkDomains video;

    static ImportDomains fromBuild();
};

struct ImportOptions {
    SpotifyConfig spotify = SpotifyConfig::fromBuild();
    SpotifyService::Options spotifyOptions{};
    ImportDomains domains = ImportDomains::fromBuild();
};

class ImportService {
  public:
    using Options = ImportOptions;
    using States = QCoro::AsyncGenerator<ImportState>;

    // The failure of a catalogue link in a build without the catalogue's
    // credentials, in the user's words (the window shows it translated).
    static const QString kCatalogueUnavailable;

    ImportService(devuduv::DEVuduv& client, LibraryService& library, Options options = {});

    States import(QString link);

  private:
    States importYouTube(QString link);
    States importSpotify(QString link);
    // The first song of a "songs" search, or nothing (an error included).
    Task<std::optional<devuduv::ItemMap>> findSongOnYouTube(QString query);

    devuduv::DEVuduv& client_;
    LibraryService& library_;
    ImportDomains domains_;
    bool catalogueReady_;
    SpotifyService spotify_;
};

}  // namespace tunora::services
