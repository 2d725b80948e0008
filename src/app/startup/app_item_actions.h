#pragma once

// AppItemActions: the program's own ItemActions. Routes go through the
// router, messages through BottomMessage, the option windows through the
// openers it was given, and the services through the registry (sl()),
// looked up as each action runs: a service missing from the registry is a
// ProgramError, logged for an action nobody waits for and handed to the
// caller of one that answers.
//
// Start-up gives one to the views when it offers its services to the window
// (offerServices()); without the window (withdrawServices()) it opens no
// window.

#include "app/views/item_actions.h"

#include <functional>

namespace tunora::app {

// How the program's actions open the option windows. The windows stand above
// the views, so start-up hands these in; without one, the request is logged
// and goes no further.
struct WindowOpeners {
    std::function<void(Map)> songWindow;
    std::function<void(Map)> playlistWindow;
};

class AppItemActions final : public ItemActions {
  public:
    explicit AppItemActions(WindowOpeners openers = {});

    void setWindowOpeners(WindowOpeners openers);

    void playSong(Map song) override;
    void playAll(List songs, int index) override;
    Task<> startPlaylistSongs(Map endpoint) override;
    void playNext(Map item) override;
    void addToQueue(Map item) override;
    void startRelated(Map item, bool isArtist) override;
    void downloadSong(Map song) override;

    void push(const QString& location, Value extra) override;
    void showMessage(const QString& text) override;
    void shareLink(QString link) override;
    void openSongWindow(Map item) override;
    void openPlaylistWindow(Map item) override;

    Task<Map> searchSongs(QString query) override;
    Task<Map> getMoreItems(QString continuation) override;
    Task<QString> renamePlaylist(QString key, std::optional<QString> name) override;

    void resumePlayback() override;
    void downloadPlaylist(Map item) override;
    bool inLibrary(const QString& key) override;
    Task<QString> addToOrRemoveFromLibrary(Map item) override;
    Map userPlaylists() override;
    Task<QString> addToPlaylist(Map song, QString key) override;
    Task<QString> removeFromPlaylist(Map song, QString key) override;
    Task<QString> createPlaylist(QString name, Value song) override;
    services::ImportService::States importPlaylist(QString link) override;

  private:
    WindowOpeners openers_;
};

}  // namespace tunora::app
