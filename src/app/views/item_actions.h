#pragma once

// ItemActions: what a tap, a long press or a shelf's buttons ask of the rest
// of the program. The views' models call it and never reach a service
// themselves, so their rules are tested against a fake.
//
// itemActions() is a test's own when one is installed, else the program's
// own (AppItemActions in app/startup/, which start-up gives). Playback, queueing and
// downloads are started without waiting; their failures are logged, a
// service missing from the registry (a ProgramError) among them. An action
// that answers (a Task, inLibrary, userPlaylists) hands that ProgramError to
// its caller. With neither, every action is logged and goes no further,
// and one that answers throws a ProgramError.

#include "platform/async/task.h"
#include "platform/value/value.h"
#include "services/import/import_service.h"

#include <QString>

#include <optional>

namespace tunora::app {

class ItemActions {
  public:
    virtual ~ItemActions() = default;

    // Playback; every map handed over is a copy the views do not show.
    virtual void playSong(Map song) = 0;
    // The list from the song at `index` on.
    virtual void playAll(List songs, int index) = 0;
    // The playlist's songs; a failure to start them reaches the caller.
    virtual Task<> startPlaylistSongs(Map endpoint) = 0;
    virtual void playNext(Map item) = 0;
    virtual void addToQueue(Map item) = 0;
    // A radio of the song's (or the artist's) related songs.
    virtual void startRelated(Map item, bool isArtist) = 0;
    virtual void downloadSong(Map song) = 0;

    // Pushes a route above the current page.
    virtual void push(const QString& location, Value extra) = 0;
    // A short message at the bottom of the program window.
    virtual void showMessage(const QString& text) = 0;
    // Hands a link to the share interface; once it has taken the link, a
    // message says so.
    virtual void shareLink(QString link) = 0;
    virtual void openSongWindow(Map item) = 0;
    virtual void openPlaylistWindow(Map item) = 0;

    // The music service: a search restricted to songs, and a shelf's next
    // items. Transport failures give an empty map; reading failures throw.
    virtual Task<Map> searchSongs(QString query) = 0;
    virtual Task<Map> getMoreItems(QString continuation) = 0;

    // The library: renames a custom playlist; gives the message to show.
    virtual Task<QString> renamePlaylist(QString key, std::optional<QString> name) = 0;

    // The option windows' library and playlist actions. Each Task gives the
    // library's message to show.
    // Starts the player after a playlist went in after the current entry.
    virtual void resumePlayback() = 0;
    virtual void downloadPlaylist(Map item) = 0;
    // Whether the library holds a record under `key`.
    virtual bool inLibrary(const QString& key) = 0;
    // Saves the item, or removes it when the library holds it already.
    virtual Task<QString> addToOrRemoveFromLibrary(Map item) = 0;
    // The user's own playlists by library key, in the library's order.
    virtual Map userPlaylists() = 0;
    virtual Task<QString> addToPlaylist(Map song, QString key) = 0;
    virtual Task<QString> removeFromPlaylist(Map song, QString key) = 0;
    // A new own playlist, holding `song` when it is a map.
    virtual Task<QString> createPlaylist(QString name, Value song) = 0;
    // The progress of importing the playlist at `link`; the sequence owns
    // all the import needs and ends with a complete or an error state.
    virtual services::ImportService::States importPlaylist(QString link) = 0;
};

ItemActions& itemActions();
// Installs `actions` as the process-wide one (nullptr restores the
// program's own); the caller keeps it alive while installed.
void setItemActions(ItemActions* actions);
// Start-up's: the program's own actions (nullptr: none); the caller keeps
// them alive while given.
void setProgramItemActions(ItemActions* actions);

}  // namespace tunora::app
