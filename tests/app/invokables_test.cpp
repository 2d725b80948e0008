// Nothing thrown reaches QML: every invokable (and property setter) that the
// views, the windows, the providers and the search holder offer QML returns
// normally when the item actions fail at once, and when the program's own
// actions find no service in the registry. A window waiting for an answer
// that failed is still told it is finished.
//
// Every holder the program's QML module registers (each type derived from
// PageCubit that QML may create) is made as its page makes it, and each of
// its invokables is called with default arguments and its writable
// properties set the same way: a new page's holder is covered without a
// line here.
#include "app/holders/page_cubit.h"
#include "app/pages/now_playing/now_playing_cubit.h"
#include "app/pages/search/search_cubit.h"
#include "app/providers/media_player_provider.h"
#include "app/providers/service_providers.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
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

#include <QFile>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// The holders the views' QML module registers, by their QML names: the
// creatable types of its type description (the build writes it from the
// registrations) whose bases lead to PageCubit.
QList<QByteArray> registeredHolders() {
    QFile file(QString::fromUtf8(TUNORA_VIEWS_QMLTYPES));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << TUNORA_VIEWS_QMLTYPES;
    const QString types = QString::fromUtf8(file.readAll());
    struct Type {
        QString prototype;
        QString exported;
        bool creatable = true;
    };
    QHash<QString, Type> byName;
    // One entry per "Component {" block at the top level of the module.
    const QStringList components = types.split(u"\n    Component {"_s);
    for (qsizetype i = 1; i < components.size(); ++i) {
        const QString& block = components[i];
        const auto field = [&](const QString& key) {
            const QRegularExpressionMatch match = QRegularExpression(u"\n        "_s + key + u": (.*)"_s).match(block);
            return match.hasMatch() ? match.captured(1).trimmed() : QString();
        };
        const QString name = field(u"name"_s).remove(u'"');
        Type type;
        type.prototype = field(u"prototype"_s).remove(u'"');
        const QRegularExpressionMatch exported =
            QRegularExpression(u"\\[\"[^/\"]+/(\\w+) "_s).match(field(u"exports"_s));
        type.exported = exported.hasMatch() ? exported.captured(1) : QString();
        type.creatable = field(u"isCreatable"_s) != u"false"_s;
        byName.insert(name, type);
    }
    const QString base = QString::fromUtf8(PageCubit::staticMetaObject.className());
    QList<QByteArray> names;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        if (!it->creatable || it->exported.isEmpty()) {
            continue;
        }
        for (QString up = it->prototype; !up.isEmpty(); up = byName.value(up).prototype) {
            if (up == base) {
                names.append(it->exported.toUtf8());
                break;
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A default value of each parameter type of `method`, kept for the call.
class Arguments {
  public:
    explicit Arguments(const QMetaMethod& method) {
        values_.reserve(method.parameterCount());
        for (int i = 0; i < method.parameterCount(); ++i) {
            values_.emplace_back(QMetaType(method.parameterType(i)));
            names_.append(method.parameterTypeName(i));
        }
        for (int i = 0; i < method.parameterCount(); ++i) {
            generic_[i] = QGenericArgument(names_[i].constData(), values_[i].data());
        }
    }
    const QGenericArgument& operator[](int i) const { return generic_[i]; }

  private:
    std::vector<QVariant> values_;
    QList<QByteArray> names_;
    QGenericArgument generic_[10];
};

// Writes every writable property of `holder` with a default value of its
// type, then calls every public invokable its class and its holder bases
// declare, close() last.
void callEverything(QObject& holder) {
    const QMetaObject& meta = *holder.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.isWritable()) {
            SCOPED_TRACE(property.name());
            EXPECT_NO_THROW(property.write(&holder, QVariant(property.metaType())));
        }
    }
    QList<QMetaMethod> methods;
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        if (method.access() == QMetaMethod::Public &&
            (method.methodType() == QMetaMethod::Method || method.methodType() == QMetaMethod::Slot)) {
            methods.append(method);
        }
    }
    std::stable_partition(methods.begin(), methods.end(),
                          [](const QMetaMethod& method) { return method.name() != "close"; });
    for (const QMetaMethod& method : methods) {
        SCOPED_TRACE(method.methodSignature().toStdString());
        ASSERT_LE(method.parameterCount(), 10);
        const Arguments a(method);
        QVariant answer(method.returnMetaType());
        const QGenericReturnArgument returned =
            method.returnMetaType().id() == QMetaType::Void
                ? QGenericReturnArgument()
                : QGenericReturnArgument(method.returnMetaType().name(), answer.data());
        EXPECT_NO_THROW(method.invoke(&holder, Qt::DirectConnection, returned, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                      a[7], a[8], a[9]));
        EXPECT_NO_THROW(tunora::test::drainEvents());
    }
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

TEST_P(Invokables, EveryRegisteredHolderCatchesWhatItsWorkThrows) {
    sl().clear();
    std::optional<FailingActions> failing;
    if (GetParam() == Failing::Actions) {
        failing.emplace();
    }
    QQmlEngine engine;
    const QList<QByteArray> holders = registeredHolders();
    // A few of the pages' holders, and how many there are today: a new one
    // joins by itself, and one missing from the registration fails here.
    for (const char* known : {"BrowseCubit", "HomeCubit", "SearchCubit", "LibraryCubit", "SettingsSystemCubit"}) {
        EXPECT_TRUE(holders.contains(known)) << known;
    }
    EXPECT_GE(holders.size(), 17);
    for (const QByteArray& name : holders) {
        SCOPED_TRACE(name.toStdString());
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Tunora.Views\n" + name + " {}", QUrl(u"qrc:/holder.qml"_s));
        std::unique_ptr<QObject> holder;
        EXPECT_NO_THROW(holder.reset(component.create()));
        ASSERT_NE(holder, nullptr) << component.errorString().toStdString();
        EXPECT_NO_THROW(tunora::test::drainEvents());
        callEverything(*holder);
        EXPECT_TRUE(holder->property("closed").toBool());
        EXPECT_NO_THROW(holder.reset());
        EXPECT_NO_THROW(tunora::test::drainEvents());
    }
    // Some holders' actions open pages through the process-wide router.
    Router::instance().reset();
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
