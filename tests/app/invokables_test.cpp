// Nothing thrown reaches QML: every invokable (and property setter) that the
// views, the windows, the providers and the search holder offer QML returns
// normally when the item actions fail at once, and when the program's own
// actions find no service in the registry. A window waiting for an answer
// that failed is still told it is finished.
#include "app/pages/now_playing/now_playing_cubit.h"
#include "app/pages/search/search_cubit.h"
#include "app/providers/media_player_provider.h"
#include "app/providers/service_providers.h"
#include "app/registry/service_locator.h"
#include "app/views/item_actions.h"
#include "app/views/item_list_model.h"
#include "app/views/section_list_model.h"
#include "app/views/value_variant.h"
#include "app/windows/library_windows.h"
#include "app/windows/modals.h"
#include "app/windows/playlist_window_model.h"
#include "app/windows/song_window_model.h"
#include "devuduv/devuduv.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"

#include "support/event_loop.h"

#include "program_actions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Item actions that refuse everything, before any work starts.
class FailingActions final : public ItemActions {
  public:
    FailingActions() { setItemActions(this); }
    ~FailingActions() override { setItemActions(nullptr); }
    FailingActions(const FailingActions&) = delete;
    FailingActions& operator=(const FailingActions&) = delete;

    [[noreturn]] static void refuse() { throw ProgramError(u"refused"_s); }

    void playSong(Map) override { refuse(); }
    void playAll(List, int) override { refuse(); }
    Task<> startPlaylistSongs(Map) override { refuse(); }
    void playNext(Map) override { refuse(); }
    void addToQueue(Map) override { refuse(); }
    void startRelated(Map, bool) override { refuse(); }
    void downloadSong(Map) override { refuse(); }
    void push(const QString&, Value) override { refuse(); }
    void showMessage(const QString&) override { refuse(); }
    void shareLink(QString) override { refuse(); }
    void openSongWindow(Map) override { refuse(); }
    void openPlaylistWindow(Map) override { refuse(); }
    Task<Map> searchSongs(QString) override { refuse(); }
    Task<Map> getMoreItems(QString) override { refuse(); }
    Task<QString> renamePlaylist(QString, std::optional<QString>) override { refuse(); }
    void resumePlayback() override { refuse(); }
    void downloadPlaylist(Map) override { refuse(); }
    bool inLibrary(const QString&) override { refuse(); }
    Task<QString> addToOrRemoveFromLibrary(Map) override { refuse(); }
    Map userPlaylists() override { refuse(); }
    Task<QString> addToPlaylist(Map, QString) override { refuse(); }
    Task<QString> removeFromPlaylist(Map, QString) override { refuse(); }
    Task<QString> createPlaylist(QString, Value) override { refuse(); }
    services::ImportService::States importPlaylist(QString) override { refuse(); }
};

QVariant variant(const char* json) { return toVariant(parseJson(QByteArrayView(json))); }

// A song with everything its windows offer but an album page (which would
// move the process-wide router).
const char* const kSong =
    R"({"videoId": "v1", "title": "T", "type": "SONG", "artists": [{"name": "A", "endpoint": {"browseId": "UC1"}}]})";
const char* const kPlaylist =
    R"({"playlistId": "PL1", "title": "P", "isPredefined": true, "artists": [{"name": "A"}], "videoId": "v1"})";

// Calls `method` of `object` as QML does, through the meta-object.
void invoke(QObject& object, const char* method) { QMetaObject::invokeMethod(&object, method); }

struct Call {
    const char* name;
    std::function<void()> call;
};

std::vector<Call> calls() {
    return {
        {"song rows",
         [] {
             ItemListModel rows(List{parseJson(QByteArrayView(kSong))});
             for (const char* method : {"tap", "longPress", "cardTap", "cardLongPress"}) {
                 QMetaObject::invokeMethod(&rows, method, Q_ARG(int, 0));
             }
         }},
        {"shelves",
         [] {
             SectionListModel shelves;
             shelves.setSections(List{parseJson(QByteArrayView(
                 R"({"title": "S", "continuation": "C1", "trailing": {"text": "Play all"}, "contents": [{"videoId": "v1"}]})"))});
             QMetaObject::invokeMethod(&shelves, "loadMore", Q_ARG(int, 0));
             QMetaObject::invokeMethod(&shelves, "trailingTap", Q_ARG(int, 0));
             tunora::test::drainEvents();
         }},
        {"song window",
         [] {
             SongWindowModel window;
             window.setProperty("item", variant(kSong));
             for (const char* method : {"playNext", "addToQueue", "toggleFavourite", "download", "startRadio",
                                        "addToPlaylist", "openArtists", "openAlbum", "share"}) {
                 invoke(window, method);
             }
         }},
        {"playlist window",
         [] {
             PlaylistWindowModel window;
             window.setProperty("item", variant(kPlaylist));
             for (const char* method : {"playNext", "addToQueue", "download", "rename", "toggleLibrary", "startRadio",
                                        "openArtists", "openAlbum", "share"}) {
                 invoke(window, method);
             }
         }},
        {"add to playlist",
         [] {
             AddToPlaylistModel window;
             window.setProperty("song", variant(kSong));
             QMetaObject::invokeMethod(&window, "add", Q_ARG(int, 0));
             invoke(window, "createPlaylist");
         }},
        {"artists",
         [] {
             ArtistsWindowModel window;
             window.setProperty("artists", variant(R"([{"name": "A"}])"));
             QMetaObject::invokeMethod(&window, "open", Q_ARG(int, 0));
         }},
        {"modals",
         [] {
             QMetaObject::invokeMethod(&Modals::instance(), "rename", Q_ARG(QString, u"CSTMPL1"_s),
                                       Q_ARG(QString, u"New"_s));
             QMetaObject::invokeMethod(&Modals::instance(), "importPlaylist",
                                       Q_ARG(QString, u"https://music.example/playlist?list=PL1"_s));
             QMetaObject::invokeMethod(&Modals::instance(), "openAddToPlaylist", Q_ARG(QVariant, variant(kSong)));
         }},
        {"playback provider",
         [] {
             MediaPlayerProvider& player = MediaPlayerProvider::instance();
             for (const char* method :
                  {"play", "pause", "next", "previous", "playOrPause", "changeLoopMode", "toggleShuffle"}) {
                 invoke(player, method);
             }
             QMetaObject::invokeMethod(&player, "seek", Q_ARG(double, 10.0));
             QMetaObject::invokeMethod(&player, "playSong", Q_ARG(QVariant, variant(kSong)));
         }},
        {"now-playing holder",
         [] {
             NowPlayingCubit holder;
             for (const QString& videoId : {u"v1"_s, QString()}) {
                 QMetaObject::invokeMethod(&holder, "loadAndPlay", Q_ARG(QString, videoId));
             }
         }},
        {"library provider",
         [] {
             QVariant answer;
             QMetaObject::invokeMethod(&LibraryProvider::instance(), "getPlaylist", Q_RETURN_ARG(QVariant, answer),
                                       Q_ARG(QString, u"PL1"_s));
         }},
        {"search holder",
         [] {
             SearchCubit holder;
             holder.setProperty("extra", variant(R"({"endpoint": {"query": "q", "params": "SONGS"}, "isMore": true})"));
             holder.componentComplete();
             QMetaObject::invokeMethod(&holder, "submit", Q_ARG(QString, u"q"_s));
             QMetaObject::invokeMethod(&holder, "requestSuggestions", Q_ARG(QString, u"q"_s));
             for (const char* method : {"searchAgain", "retry", "loadNext"}) {
                 invoke(holder, method);
             }
             QMetaObject::invokeMethod(&holder, "openMore", Q_ARG(int, 0));
             ASSERT_TRUE(tunora::test::runUntil([&] { return holder.requestsUnderWay() == 0; }));
             // No client in the registry: the search is the error state.
             EXPECT_EQ(holder.state(), SearchCubit::State::Error);
         }},
    };
}

enum class Failing { Actions, Registry };

class Invokables : public testing::TestWithParam<Failing> {};

TEST_P(Invokables, CatchWhatTheirWorkThrows) {
    sl().clear();
    std::optional<FailingActions> failing;
    std::optional<ProgramActions> program;
    if (GetParam() == Failing::Actions) {
        failing.emplace();
    } else {
        program.emplace();
    }
    for (const Call& call : calls()) {
        SCOPED_TRACE(call.name);
        EXPECT_NO_THROW(call.call());
        EXPECT_NO_THROW(tunora::test::drainEvents());
    }
}

// The windows that wait for the library's answer close also when it failed.
TEST_P(Invokables, AWindowWaitingForAFailedAnswerIsFinished) {
    sl().clear();
    std::optional<FailingActions> failing;
    std::optional<ProgramActions> program;
    if (GetParam() == Failing::Actions) {
        failing.emplace();
    } else {
        program.emplace();
    }
    CreatePlaylistModel create;
    QSignalSpy created(&create, &CreatePlaylistModel::finished);
    QMetaObject::invokeMethod(&create, "create", Q_ARG(QString, u"Mine"_s));
    QSignalSpy renamed(&Modals::instance(), &Modals::renameFinished);
    QMetaObject::invokeMethod(&Modals::instance(), "rename", Q_ARG(QString, u"CSTMPL1"_s), Q_ARG(QString, u"New"_s));
    ASSERT_TRUE(tunora::test::runUntil([&] { return created.count() == 1 && renamed.count() == 1; }));
    EXPECT_EQ(renamed.at(0).at(0).toString(), u"CSTMPL1"_s);
}

INSTANTIATE_TEST_SUITE_P(Table, Invokables, testing::Values(Failing::Actions, Failing::Registry),
                         [](const testing::TestParamInfo<Failing>& row) {
                             return row.param == Failing::Actions ? "FailingActions" : "EmptyRegistry";
                         });

TEST(ServiceRegistry, AServiceNotRegisteredIsAProgramErrorNamingItsType) {
    ProgramActions program;
    sl().clear();
    try {
        (void)sl().get<services::LibraryService>();
        FAIL() << "no error";
    } catch (const ProgramError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), u"No service is registered as tunora::services::LibraryService"_s);
    }
    // The program's actions hand it to the caller of an action that answers.
    EXPECT_THROW(tunora::test::run(itemActions().getMoreItems(u"C1"_s)), ProgramError);
    EXPECT_THROW((void)itemActions().userPlaylists(), ProgramError);
}

// Before start-up installs the program's actions (or after it took them
// back) an action goes no further, and one that answers throws.
TEST(ServiceRegistry, WithoutInstalledActionsNothingIsDoneAndAnswersAreProgramErrors) {
    sl().clear();
    EXPECT_NO_THROW(itemActions().playSong(Map{{u"videoId"_s, u"v1"_s}}));
    EXPECT_NO_THROW(itemActions().push(u"/browse"_s, Value()));
    EXPECT_THROW(tunora::test::run(itemActions().getMoreItems(u"C1"_s)), ProgramError);
    EXPECT_THROW(tunora::test::run(itemActions().addToPlaylist(Map(), u"PL1"_s)), ProgramError);
    EXPECT_THROW((void)itemActions().inLibrary(u"PL1"_s), ProgramError);
    EXPECT_THROW((void)itemActions().userPlaylists(), ProgramError);
}

}  // namespace
}  // namespace tunora::app
