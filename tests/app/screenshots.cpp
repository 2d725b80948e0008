// Screenshots of the window, driven by a table of scenes in three groups;
// each group runs in a process of its own (the store, the services and the
// program's face are process-wide), named by the second argument:
// - "shell": the real window, light and dark, 1280 and 420 pixels wide,
//   and Urdu; the mini player and the now-playing page over a fake current
//   song, 1280 and 700 wide; the message a song window's Share row shows
//   once it has closed; the offline screen with a floating message.
// - "search": the search page with typed results, its suggestions and a
//   "more" page, against a loopback fake of the music service that also
//   answers the artwork.
// - "views": the shared views over fixture shelves whose artwork comes from
//   a loopback server, then each option window, the options popup, the
//   sheets and the import dialog.
// Writes <shot>.png into the folder given as the first argument. Exits
// non-zero when a window cannot be loaded, a scene cannot be opened or a
// picture cannot be written.
#include "app/providers/media_player_provider.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/startup/qml_types.h"
#include "app/theme/theme_state.h"
#include "app/views/item_actions.h"
#include "app/views/section_list_model.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "devuduv/client/client.h"
#include "devuduv/devuduv.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "playback_rig.h"
#include "program_actions.h"
#include "registered_services.h"
#include "screenshot_kit.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "tunora/build_config.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

using namespace Qt::Literals::StringLiterals;
using tunora::test::Scene;

namespace {

// The address of a loopback server without its closing slash, as the
// fixtures' addresses take it.
QString baseOf(const tunora::test::FakeHttpServer& server) {
    QString base = server.baseUrl().toString();
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base;
}

int shellScenes(const QDir& out) {
    tunora::app::ThemeState::instance().follow(nullptr);
    // The program's face when scripts/fetch-fonts has fetched it.
    tunora::app::FontState::instance().loadFrom(QString::fromUtf8(tunora::build::kFontFolder));
    tunora::app::registerQmlTypes();
    // The scenes of the mini player and the now-playing page show a song
    // playing. One rig serves them all: its store stays open while the
    // pages that read it live.
    tunora::app::test::PlaybackRig playback(true);
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.load(QUrl(u"qrc:/Tunora/App/Main.qml"_s));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the window could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());

    // A guarded stand-in page over the window's pages; the process-wide
    // checker has no address here, so it sends nothing. The offline scene
    // shows it, with a floating message.
    QQmlComponent guardComponent(&engine);
    guardComponent.setData(R"(import QtQuick
import Tunora.App
InternetGuard {
    anchors.fill: parent
    // A page's stand-in: its name, centred.
    Text {
        anchors.centerIn: parent
        text: "Home"
        color: AppTheme.backgroundText
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.mediumTextSize
        font.weight: Font.Black
    }
})",
                           QUrl(u"qrc:/screenshots/Guard.qml"_s));
    std::unique_ptr<QObject> guard;
    std::int64_t failure = 0;
    bool failed = false;
    // The share scene: a song window's Share row taken, through the
    // program's own actions, to a share interface that takes the link.
    tunora::FakeShareInterface share;
    tunora::app::RegisteredServices registered;
    registered.add<tunora::ShareInterface>(share, u"ShareInterface"_s);

    // Every shot starts on the page it names, with nothing open, no guard
    // and no song.
    const auto onPage = [&](const tunora::test::Shot& shot) {
        // What the last shot opened (a popup stays until tapped away) goes.
        if (auto* host = window->findChild<QQuickItem*>(u"modalHost"_s)) {
            QMetaObject::invokeMethod(host, "closeAll");
        }
        tunora::app::Router::instance().go(QString::fromLatin1(shot.location));
        guard.reset();
        tunora::app::MediaPlayerProvider::instance().attach(nullptr);
    };
    const auto playing = [&](const tunora::test::Shot& shot) {
        onPage(shot);
        tunora::app::MediaPlayerProvider::instance().attach(&playback.player());
        if (playback.audio().queue().empty()) {
            playback.queue({u"a"_s, u"b"_s}, 0);
            playback.setState(u"ready"_s, true);
            playback.audio().setDuration(std::chrono::milliseconds(214000));
            playback.audio().setBuffered(std::chrono::milliseconds(120000));
            playback.audio().setPosition(std::chrono::milliseconds(83000));
            // The first song builds the mini player's artwork and its
            // effect and fetches the palette: slow under the sanitizer, so
            // it gets its own time before the shot's.
            tunora::test::settle(700);
        }
    };
    const auto nowPlaying = [&](const tunora::test::Shot& shot) {
        playing(shot);
        tunora::app::Router::instance().push(u"/player"_s);
    };
    // The more button's popup, once the page has slid in (the popup is
    // placed beside the button as it is then).
    const auto nowPlayingOptions = [&](const tunora::test::Shot& shot) {
        nowPlaying(shot);
        tunora::test::settle(700);
        auto* more = window->findChild<QQuickItem*>(u"nowPlayingMore"_s);
        if (more == nullptr || !QMetaObject::invokeMethod(more, "clicked")) {
            std::fprintf(stderr, "no more button on the now-playing page\n");
            failed = true;
        }
    };
    const auto shared = [&](const tunora::test::Shot& shot) {
        onPage(shot);
        Q_EMIT tunora::app::Modals::instance().songWindowRequested(
            tunora::app::toVariant(tunora::Map{{u"videoId"_s, u"v1"_s}, {u"title"_s, u"Song"_s}}));
        // A window's items hang from the overlay by item, not by object.
        const std::function<QQuickItem*(QQuickItem*)> find = [&find](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == u"shareRow"_s) {
                return item;
            }
            for (QQuickItem* child : item->childItems()) {
                if (QQuickItem* found = find(child)) {
                    return found;
                }
            }
            return nullptr;
        };
        QQuickItem* row = find(window->contentItem());
        if (row == nullptr || !QMetaObject::invokeMethod(row, "activated")) {
            std::fprintf(stderr, "no Share row in the song window\n");
            failed = true;
        }
    };
    const auto offline = [&](const tunora::test::Shot& shot) {
        onPage(shot);
        guard.reset(guardComponent.create());
        if (guard == nullptr) {
            std::fprintf(stderr, "%s\n", qPrintable(guardComponent.errorString()));
            failed = true;
            return;
        }
        // Over the pages, as a guarded page lies; the shell stays beside it.
        auto* pages = window->findChild<QQuickItem*>(u"pageView"_s);
        qobject_cast<QQuickItem*>(guard.get())->setParentItem(pages != nullptr ? pages : window->contentItem());
        tunora::devuduv::YTClient::lastConnectionErrorTime().setValue(++failure);
        tunora::app::BottomMessage::instance().showText(u"Added to Favourites"_s);
    };

    const auto shown = [window] { return window; };
    const int status = tunora::test::takeScenes(
        out, {
                 {"pages",
                  shown,
                  {{"light-1280", false, 1280, "en-IN", "/"},
                   {"dark-1280", true, 1280, "en-IN", "/saved/favourites_page"},
                   {"light-420", false, 420, "en-IN", "/search"},
                   {"dark-420", true, 420, "es", "/settings"},
                   {"urdu-1280", false, 1280, "ur", "/"},
                   {"urdu-420", true, 420, "ur", "/saved"}},
                  800,
                  700,
                  onPage},
                 {"mini player",
                  shown,
                  {{"mini-light-1280", false, 1280, "en-IN", "/"},
                   {"mini-dark-700", true, 700, "en-IN", "/search"},
                   {"mini-light-420", false, 420, "en-IN", "/"}},
                  800,
                  700,
                  playing},
                 {"now playing",
                  shown,
                  {{"player-light-1280", false, 1280, "en-IN", "/"},
                   {"player-dark-700", true, 700, "en-IN", "/"},
                   {"player-light-700", false, 700, "en-IN", "/"},
                   {"player-dark-1280", true, 1280, "en-IN", "/"}},
                  800,
                  700,
                  nowPlaying},
                 {"now-playing options",
                  shown,
                  {{"player-options-light-1280", false, 1280, "en-IN", "/"},
                   {"player-options-dark-700", true, 700, "en-IN", "/"}},
                  800,
                  700,
                  nowPlayingOptions},
                 {"share",
                  shown,
                  {{"share-light-1280", false, 1280, "en-IN", "/"}, {"share-dark-420", true, 420, "en-IN", "/"}},
                  800,
                  700,
                  shared},
                 {"offline",
                  shown,
                  {{"offline-light-1280", false, 1280, "en-IN", "/"},
                   {"offline-dark-420", true, 420, "en-IN", "/"},
                   {"offline-urdu-420", false, 420, "ur", "/"}},
                  800,
                  700,
                  offline},
             });
    tunora::app::MediaPlayerProvider::instance().attach(nullptr);
    return failed ? 1 : status;
}

// The search page as the router would show it, in a window of its own.
const char* kSearchGallery = R"(
import QtQuick
import QtQuick.Window
import Tunora.App
import Tunora.L10n
Window {
    id: window
    visible: true
    width: 1280
    height: 800
    color: AppTheme.background
    property var extra
    // Mirrored for a right-to-left language, as the program's root is.
    SearchPage {
        anchors.fill: parent
        extra: window.extra
        LayoutMirroring.enabled: S.rightToLeft
        LayoutMirroring.childrenInherit: true
    }
}
)";

int searchScenes(const QDir& out) {
    tunora::test::FakeHttpServer server;
    const QString base = baseOf(server);
    const QColor colours[] = {QColor(0xc6, 0x28, 0x28), QColor(0x15, 0x65, 0xc0), QColor(0x2e, 0x7d, 0x32),
                              QColor(0xff, 0x8f, 0x00), QColor(0x00, 0x89, 0x7b)};
    const char* ids[] = {"s1", "s2", "s3", "UCdp", "m1"};
    for (int i = 0; i < 5; ++i) {
        server.onPrefix("GET", u"/"_s + QString::fromLatin1(ids[i]), {.body = tunora::test::artwork(colours[i])});
    }
    QString results = QString::fromUtf8(tunora::test::readFixture(tunora::test::testData(u"search/results.json"_s)));
    results.replace(u"http://127.0.0.1:9"_s, base);
    tunora::HttpHeaders json;
    json.add("Content-Type", "application/json; charset=UTF-8");
    server.on("POST", u"/youtubei/v1/search"_s, {.headers = json, .body = results.toUtf8()});

    tunora::test::TempDir store;
    tunora::larder::Larder().init(store.path());
    const auto settings = tunora::test::run(tunora::larder::Larder().openBox(u"SETTINGS"_s));
    const auto history = tunora::test::run(tunora::larder::Larder().openBox(u"SEARCH_HISTORY"_s));

    tunora::devuduv::ServiceConfig config;
    config.origin = base;
    config.apiKey = u"test-key"_s;
    tunora::devuduv::DEVuduv client(tunora::devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), {},
                                    tunora::devuduv::ClientSettings::fromLarder(), std::move(config));
    tunora::app::RegisteredServices registered;
    registered.add(client, u"DEVuduv"_s);

    tunora::app::ThemeState::instance().follow(nullptr);
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.loadData(kSearchGallery);
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the search page could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    QObject* field = window->findChild<QObject*>(u"searchField"_s);

    const int status = tunora::test::takeScenes(
        out, {
                 {"results",
                  [&]() -> QQuickWindow* {
                      if (field == nullptr) {
                          return nullptr;
                      }
                      field->setProperty("text", u"daft punk"_s);
                      QMetaObject::invokeMethod(field, "accepted");
                      return window;
                  },
                  {{"search-light-1280", false, 1280, "en-IN"},
                   {"search-dark-1280", true, 1280, "en-IN"},
                   {"search-light-700", false, 700, "en-IN"},
                   {"search-dark-700", true, 700, "en-IN"},
                   {"search-light-420", false, 420, "en-IN"},
                   {"search-dark-420", true, 420, "en-IN"},
                   {"search-urdu-700", false, 700, "ur"}},
                  800,
                  1200},
                 // The field focused again and turned to (as a click into it
                 // does): the search history under it.
                 {"suggestions",
                  [&]() -> QQuickWindow* {
                      if (field == nullptr) {
                          return nullptr;
                      }
                      tunora::test::run(history->put(u"daft punk live"_s, u"Daft Punk live"_s));
                      QMetaObject::invokeMethod(field, "forceActiveFocus");
                      QMetaObject::invokeMethod(window->findChild<QObject*>(u"searchPage"_s), "openSuggestions");
                      return window;
                  },
                  {{"search-suggestions-light-1280", false, 1280, "en-IN"},
                   {"search-suggestions-dark-420", true, 420, "en-IN"}},
                  800,
                  1200},
                 // A "more" page: the query in the bar, no section headers.
                 {"more",
                  [&]() -> QQuickWindow* {
                      const tunora::Map endpoint{{u"query"_s, u"daft punk"_s}, {u"params"_s, u"SONGS"_s}};
                      engine.setInitialProperties({{u"extra"_s, tunora::app::toVariant(tunora::Map{
                                                                    {u"endpoint"_s, endpoint}, {u"isMore"_s, true}})}});
                      engine.loadData(kSearchGallery);
                      window->close();
                      return qobject_cast<QQuickWindow*>(engine.rootObjects().back());
                  },
                  {{"search-more-light-1280", false, 1280, "en-IN"}, {"search-more-dark-400", true, 400, "en-IN"}},
                  800,
                  1200},
             });
    tunora::test::run(settings->close());
    tunora::test::run(history->close());
    return status;
}

int viewsScenes(const QDir& out) {
    tunora::test::FakeHttpServer server;
    using tunora::test::artwork;
    const std::pair<const char*, QColor> colours[] = {{"red", QColor(0xc6, 0x28, 0x28)},
                                                      {"blue", QColor(0x15, 0x65, 0xc0)},
                                                      {"green", QColor(0x2e, 0x7d, 0x32)},
                                                      {"amber", QColor(0xff, 0x8f, 0x00)},
                                                      {"teal", QColor(0x00, 0x89, 0x7b)}};
    for (const auto& [name, colour] : colours) {
        server.onPrefix("GET", u"/img/"_s + QString::fromLatin1(name) + u'/', {.body = artwork(colour)});
    }
    // A card whose first two addresses fail: only the low quality answers.
    server.onPrefix("GET", u"/chain/"_s, {.status = 404});
    server.on("GET", u"/chain/c1=w100-h100"_s, {.body = artwork(QColor(0x6a, 0x1b, 0x9a))});

    QFile fixture(QStringLiteral(TUNORA_VIEWS_FIXTURE));
    if (!fixture.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no fixture\n");
        return 1;
    }
    QString text = QString::fromUtf8(fixture.readAll());
    const QString base = baseOf(server);
    text.replace(u"{base}"_s, base);
    tunora::app::SectionListModel sections;
    sections.setSections(tunora::parseJson(text).toList());

    // A store of its own, for the song window's favourite row.
    tunora::test::TempDir store;
    tunora::larder::Larder().init(store.path());
    const auto favourites = tunora::test::run(tunora::larder::Larder().openBox(u"FAVOURITES"_s));

    tunora::app::ThemeState::instance().follow(nullptr);
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.setInitialProperties({{u"sections"_s, QVariant::fromValue<QObject*>(&sections)}});
    engine.load(QUrl::fromLocalFile(QStringLiteral(TUNORA_VIEWS_GALLERY)));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the gallery could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    QObject* host = window->findChild<QObject*>(u"modalHost"_s);
    auto& modals = tunora::app::Modals::instance();
    const tunora::Value song = sections.sections().at(0)[u"contents"_s][0];
    const tunora::Value album = sections.sections().at(1)[u"contents"_s][0];
    const tunora::Value& thumbnails = song[u"thumbnails"_s];
    // From the option windows of the library on, the program's actions are
    // fakes with library answers of their own.
    std::optional<tunora::app::FakeActions> actions;

    // Each scene opens what it shows over the shelves and returns the
    // window.
    const auto over = [window](std::function<void()> open) {
        return [window, open = std::move(open)] {
            open();
            return window;
        };
    };
    const auto popupAt = [&](int width) {
        return over([&modals, &song, width] {
            modals.showPlayerOptionsModal(song.toMap(), QPointF(width - 64, 72), QSizeF(40, 40));
        });
    };
    const int status =
        tunora::test::takeScenes(
            out,
            {
                {"shelves",
                 over([] {}),
                 {{"views-light-1280", false, 1280, "en-IN"},
                  {"views-dark-1280", true, 1280, "en-IN"},
                  {"views-light-420", false, 420, "en-IN"},
                  {"views-dark-420", true, 420, "en-IN"},
                  {"views-urdu-1280", false, 1280, "ur"}},
                 1000,
                 1200},
                // The song window for the first song of the first shelf.
                {"song window",
                 over([&] { Q_EMIT modals.songWindowRequested(tunora::app::toVariant(song)); }),
                 {{"window-song-light-1280", false, 1280, "en-IN"},
                  {"window-song-dark-420", true, 420, "en-IN"},
                  {"window-song-urdu-420", false, 420, "ur"}},
                 1000,
                 900},
                // The confirm sheet with a long message that must scroll.
                {"confirm sheet",
                 over([&] {
                     tunora::detach(
                         modals.showConfirmBottomModal(u"Are you sure you want to delete this item? "_s.repeated(3)),
                         "asking for a screenshot");
                 }),
                 {{"sheet-confirm-light-1280", false, 1280, "en-IN"}, {"sheet-confirm-dark-420", true, 420, "es"}},
                 1000,
                 900},
                {"rename sheet",
                 over([&] { modals.showPlaylistRenameBottomModal(u"Road trip"_s, u"key1"_s); }),
                 {{"sheet-rename-light-1280", false, 1280, "en-IN"}, {"sheet-rename-urdu-420", true, 420, "ur"}},
                 1000,
                 900},
                {"playlist window",
                 over([&] {
                     actions.emplace();
                     actions->ownPlaylists =
                         tunora::parseJson((u"{\"CSTMPL1\":{\"title\":\"Road trip\",\"isPredefined\":false,"
                                            u"\"songs\":[{\"videoId\":\"%1\"}],"
                                            u"\"thumbnails\":[{\"url\":\"%2/img/teal/p=w540-h225\"}]},"
                                            u"\"CSTMPL2\":{\"title\":\"Quiet evenings\",\"isPredefined\":false,"
                                            u"\"songs\":[{\"videoId\":\"other\"}]},"
                                            u"\"CSTMPL3\":{\"title\":\"New\",\"isPredefined\":false}}"_s)
                                               .arg(song[u"videoId"_s].textOr(), base))
                             .toMap();
                     Q_EMIT modals.playlistWindowRequested(tunora::app::toVariant(album));
                 }),
                 {{"window-playlist-light-1280", false, 1280, "en-IN"},
                  {"window-playlist-dark-420", true, 420, "en-IN"}},
                 1000,
                 900},
                {"artists window",
                 over([&] {
                     modals.showArtistsBottomModal(song[u"artists"_s].toList(), thumbnails[0][u"url"_s].textOr());
                 }),
                 {{"window-artists-light-1280", false, 1280, "en-IN"}, {"window-artists-dark-420", true, 420, "en-IN"}},
                 1000,
                 900},
                {"add-to-playlist window",
                 over([&] { modals.addToPlaylist(song.toMap()); }),
                 {{"window-add-to-playlist-light-1280", false, 1280, "en-IN"},
                  {"window-add-to-playlist-dark-420", true, 420, "en-IN"}},
                 1000,
                 900},
                {"create-playlist window",
                 over([&] { modals.showCreateplaylistModal(song); }),
                 {{"window-create-playlist-light-1280", false, 1280, "en-IN"},
                  {"window-create-playlist-dark-420", true, 420, "ur"}},
                 1000,
                 900},
                {"import-playlist window",
                 over([&] { modals.showImportplaylistModal(); }),
                 {{"window-import-playlist-light-1280", false, 1280, "en-IN"},
                  {"window-import-playlist-dark-420", true, 420, "en-IN"}},
                 1000,
                 900},
                // The options popup under a more button near the top right
                // corner, placed for the shot's width.
                {"options popup, wide", popupAt(1280), {{"popup-options-light-1280", false, 1280, "en-IN"}}, 1000, 600},
                {"options popup, narrow", popupAt(420), {{"popup-options-dark-420", true, 420, "en-IN"}}, 1000, 600},
                // The import dialog while it counts, and after a link it does
                // not know.
                {"import dialog",
                 over([&] {
                     actions->importStates = {{0, 0, u"Fetching Playlist Tracks..."_s, false, false},
                                              {40, 10, u"Imported: Morning Light"_s, false, false}};
                     modals.importPlaylist(u"https://example.invalid/list"_s);
                 }),
                 {{"dialog-import-light-1280", false, 1280, "en-IN"}, {"dialog-import-dark-420", true, 420, "en-IN"}},
                 1000,
                 600},
                {"failed import",
                 over(
                     [&] {
                         actions->importStates = {{0, 0, u"Invalid URL"_s, false, true}};
                         modals.importPlaylist(QString());
                     }),
                 {{"dialog-import-failed-dark-1280", true, 1280, "en-IN"}},
                 1000,
                 400},
            },
            // Whatever a scene opened closes before the next one opens.
            [&] {
                QMetaObject::invokeMethod(host, "closeAll");
                tunora::test::settle(400);
            });
    actions.reset();
    tunora::test::run(favourites->close());
    return status;
}

struct Group {
    const char* name;
    int (*run)(const QDir& out);
};

const Group kGroups[] = {{"shell", shellScenes}, {"search", searchScenes}, {"views", viewsScenes}};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The views act through the program's own actions, as in the program.
    tunora::app::ProgramActions programActions;
    if (argc == 3) {
        for (const Group& group : kGroups) {
            if (std::strcmp(argv[2], group.name) == 0) {
                return group.run(tunora::test::outputFolder(argv[1]));
            }
        }
    }
    std::fprintf(stderr, "usage: %s FOLDER GROUP (one of:", argv[0]);
    for (const Group& group : kGroups) {
        std::fprintf(stderr, " %s", group.name);
    }
    std::fprintf(stderr, ")\n");
    return 2;
}
