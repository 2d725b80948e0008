/*
 * Chooses the object that carries out what the views ask for. itemActions() looks at installed
 * first, then at program, and ends at a NoItemActions that logs or fails, so a caller has no null
 * to test for. The two pointers are independent: clearing installed uncovers program again.
 */
#include "app/views/item_actions.h"

#include "platform/core/error.h"
#include "platform/core/log.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("ItemActions");
    return logger;
}

// What itemActions() gives without a test's or the program's own: an action is logged and
// goes no further; one that answers throws, as the program's own do when a
// service is missing.
class NoItemActions final : public ItemActions {
  public:
    void playSong(Map) override { tell("playing a song"); }
    void playAll(List, int) override { tell("playing a list"); }
    // Awaiting fail() makes this a coroutine, so the error travels through the Task like that of a
    // real service.
    Task<> startPlaylistSongs(Map) override { co_await fail(); }
    void playNext(Map) override { tell("queueing next"); }
    void addToQueue(Map) override { tell("queueing"); }
    void startRelated(Map, bool) override { tell("starting a radio"); }
    void downloadSong(Map) override { tell("downloading a song"); }

    void push(const QString& location, Value) override { tell(qPrintable(u"opening "_s + location)); }
    void showMessage(const QString&) override { tell("showing a message"); }
    void shareLink(QString) override { tell("sharing a link"); }
    void openSongWindow(Map) override { tell("opening the song window"); }
    void openPlaylistWindow(Map) override { tell("opening the playlist window"); }

    Task<Map> searchSongs(QString) override {
        co_await fail();
        co_return Map();
    }
    Task<Map> getMoreItems(QString) override {
        co_await fail();
        co_return Map();
    }
    Task<QString> renamePlaylist(QString, std::optional<QString>) override { return answerNothing(); }

    void resumePlayback() override { tell("resuming playback"); }
    void downloadPlaylist(Map) override { tell("downloading a playlist"); }
    // Not a coroutine: this throws from the call itself, so the caller's handler must surround the
    // call and not just an await.
    bool inLibrary(const QString&) override { throw missing(); }
    Task<QString> addToOrRemoveFromLibrary(Map) override { return answerNothing(); }
    Map userPlaylists() override { throw missing(); }
    Task<QString> addToPlaylist(Map, QString) override { return answerNothing(); }
    Task<QString> removeFromPlaylist(Map, QString) override { return answerNothing(); }
    Task<QString> createPlaylist(QString, Value) override { return answerNothing(); }
    services::ImportService::States importPlaylist(QString) override {
        // Reports the failure as a single error state instead of throwing, which keeps the rule
        // that the sequence ends with a complete or an error state.
        services::ImportState failed{.message = u"Error: no library"_s, .isError = true};
        co_yield failed;
    }

  private:
    static ProgramError missing() { return ProgramError(u"No item actions are installed"_s); }
    static void tell(const char* what) {
        log().warning(u"No item actions are installed: "_s + QString::fromUtf8(what) + u" goes no further"_s);
    }
    // The co_return after the throw is never reached, yet it must stay: it makes this a coroutine.
    // Without it the function would throw before giving any Task.
    static Task<> fail() {
        throw missing();
        co_return;
    }
    static Task<QString> answerNothing() {
        co_await fail();
        co_return QString();
    }
};

// Neither pointer owns its object, so each must be cleared before that object is destroyed.
ItemActions* installed = nullptr;
ItemActions* program = nullptr;

}  // namespace

// The choice is made anew at each call. A caller that keeps the reference across an await, as
// playChartRow() does, goes on using the earlier object even if another is set meanwhile.
ItemActions& itemActions() {
    static NoItemActions none;
    if (installed != nullptr) {
        return *installed;
    }
    return program != nullptr ? *program : none;
}

void setItemActions(ItemActions* actions) { installed = actions; }

void setProgramItemActions(ItemActions* actions) { program = actions; }

}  // namespace tunora::app
