// Screenshots of the shared views over fixture shelves whose artwork comes
// from a loopback server: light and dark, 1280 and 420 pixels wide, Urdu.
// Writes into the folder given as the only argument.
#include "app/startup/state_types.h"
#include "app/theme/theme_state.h"
#include "app/views/section_list_model.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "fake_actions.h"
#include "generated/l10n/accessor_base.h"
#include "platform/json/json.h"
#include "screenshot_kit.h"
#include "larder/larder.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <tuple>

extern "C" {
// Loads the gallery over a loopback server and photographs it, then each window, sheet and dialog
// in turn. LeakSanitizer's runtime asks the function here for its options, by its unmangled C
// name. After that, main follows one cycle: the Modals instance is asked to show something,
// takeShots writes the pictures, and the gallery's modal host closes everything before the next
// request. The fixture's shelves feed both the gallery and the song and album that the windows are
// opened for.
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

using namespace Qt::Literals::StringLiterals;


// Returns 2 without an output folder and 1 when the fixture or the gallery cannot be loaded;
// otherwise the combined status of the shots.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<QDir> folder = tunora::test::outputFolder(argc, argv);
    if (!folder) {
        return 2;
    }
    const QDir& out = *folder;

    tunora::test::FakeHttpServer server;
    using tunora::test::artwork;
    const std::pair<const char*, QColor> colours[] = {
        {"red", QColor(0xc6, 0x28, 0x28)}, {"blue", QColor(0x15, 0x65, 0xc0)}, {"green", QColor(0x2e, 0x7d, 0x32)},
        {"amber", QColor(0xff, 0x8f, 0x00)}, {"teal", QColor(0x00, 0x89, 0x7b)}};
    for (const auto& [name, colour] : colours) {
        // A prefix route, so one picture answers for each name and size asked for under its
        // colour, such as /img/teal/p=w540-h225.
        server.onPrefix("GET", u"/img/"_s + QString::fromLatin1(name) + u'/', {.body = artwork(colour)});
    }

    // A card whose first two addresses fail: only the low quality answers.
    server.onPrefix("GET", u"/chain/"_s, {.status = 404});
    // This exact address has to win over the prefix above, or the card would end up without a
    // picture.
    server.on("GET", u"/chain/c1=w100-h100"_s, {.body = artwork(QColor(0x6a, 0x1b, 0x9a))});

    QFile fixture(QStringLiteral(TUNORA_VIEWS_FIXTURE));
    if (!fixture.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no fixture\n");
        return 1;
    }
    QString text = QString::fromUtf8(fixture.readAll());
    QString base = server.baseUrl().toString();
    // Paths bring their own slash, as in "%2/img/teal" further down; a second one would make
    // addresses that match no route.
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    text.replace(u"{base}"_s, base);
    // Declared before the engine and so destroyed after it: the QML side holds only a plain
    // pointer to this model.
    tunora::app::SectionListModel sections;
    sections.setSections(tunora::parseJson(text).toList());

    // A store of its own, for the song window's favourite row.
    tunora::test::TempDir store;
    tunora::larder::Larder().init(store.path());
    // The box stays open for the whole run and is closed at the end of main, while its folder
    // still exists.
    const auto favourites = tunora::test::run(tunora::larder::Larder().openBox(u"FAVOURITES"_s));

    // With nothing to follow, the theme goes by the platform's palette.
    tunora::app::ThemeState::instance().follow(nullptr);
    // Has to come before the load, which resolves the types the gallery uses.
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // Initial properties reach the root object only when set before the load.
    engine.setInitialProperties({{u"sections"_s, QVariant::fromValue<QObject*>(&sections)}});
    engine.load(QUrl::fromLocalFile(QStringLiteral(TUNORA_VIEWS_GALLERY)));
    // A failed load is told by the missing root object; the call itself returns nothing.
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the gallery could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());

    // Each row gives a shot's name, whether it is dark, the width in pixels and the language:
    // "views-dark-420" is dark, 420 wide, in English.
    int status = tunora::test::takeShots(*window, out,
                                         {
                                             {"views-light-1280", false, 1280, "en-IN"},
                                             {"views-dark-1280", true, 1280, "en-IN"},
                                             {"views-light-420", false, 420, "en-IN"},
                                             {"views-dark-420", true, 420, "en-IN"},
                                             {"views-urdu-1280", false, 1280, "ur"},
                                         },
                                         1000, 1200);

    // The song window over the shelves, for the first song of the first shelf.
    QObject* host = window->findChild<QObject*>(u"modalHost"_s);
    // The fixture's order matters: its first shelf must begin with a song, and its second with an
    // album for the playlist window below.
    const tunora::Value song = sections.sections().at(0)[u"contents"_s][0];
    // Emitted directly in place of a view's request; the song goes as a variant so that QML can
    // read it.
    Q_EMIT tunora::app::Modals::instance().songWindowRequested(tunora::app::toVariant(song));
    // Or-ed in, so a failure in one set is kept while the later sets still run: 0 | 1 | 0 gives 1.
    status |= tunora::test::takeShots(*window, out,
                                      {
                                          {"window-song-light-1280", false, 1280, "en-IN"},
                                          {"window-song-dark-420", true, 420, "en-IN"},
                                          {"window-song-urdu-420", false, 420, "ur"},
                                      },
                                      1000, 900);
    // Called by name, as the host is known here only as a QObject. The wait after it lets the
    // closing end, so that the old window is not in the next pictures.
    QMetaObject::invokeMethod(host, "closeAll");
    tunora::test::settle(400);

    // The confirm sheet with a long message that must scroll.
    tunora::detach(tunora::app::Modals::instance().showConfirmBottomModal(
                       u"Are you sure you want to delete this item? "_s.repeated(3)),
                   "asking for a screenshot");
    // The confirm task was detached because the sheet must be on show for these shots; waiting for
    // its answer would hold up main.
    status |= tunora::test::takeShots(*window, out,
                                      {
                                          {"sheet-confirm-light-1280", false, 1280, "en-IN"},
                                          {"sheet-confirm-dark-420", true, 420, "es"},
                                      },
                                      1000, 900);
    QMetaObject::invokeMethod(host, "closeAll");
    tunora::test::settle(400);

    tunora::app::Modals::instance().showPlaylistRenameBottomModal(u"Road trip"_s, u"key1"_s);
    status |= tunora::test::takeShots(*window, out,
                                      {
                                          {"sheet-rename-light-1280", false, 1280, "en-IN"},
                                          {"sheet-rename-urdu-420", true, 420, "ur"},
                                      },
                                      1000, 900);
    QMetaObject::invokeMethod(host, "closeAll");
    tunora::test::settle(400);
    // The option windows of the library, over fake library answers.
    tunora::app::FakeActions actions;
    // Three states for the playlist windows: the first list holds the chosen song and has artwork,
    // the second holds another song and has none, the third has neither songs nor artwork. Both
    // values are filled in by one arg call, so a percent sign in the song's id is not taken for a
    // placeholder.
    actions.ownPlaylists = tunora::parseJson(
                               (u"{\"CSTMPL1\":{\"title\":\"Road trip\",\"isPredefined\":false,"
                                u"\"songs\":[{\"videoId\":\"%1\"}],"
                                u"\"thumbnails\":[{\"url\":\"%2/img/teal/p=w540-h225\"}]},"
                                u"\"CSTMPL2\":{\"title\":\"Quiet evenings\",\"isPredefined\":false,"
                                u"\"songs\":[{\"videoId\":\"other\"}]},"
                                u"\"CSTMPL3\":{\"title\":\"New\",\"isPredefined\":false}}"_s)
                                   .arg(song[u"videoId"_s].textOr(), base))
                               .toMap();
    // Run after each set below, so that each window opens over the bare shelves.
    const auto closeAll = [&] {
        QMetaObject::invokeMethod(host, "closeAll");
        tunora::test::settle(400);
    };
    auto& modals = tunora::app::Modals::instance();

    const tunora::Value album = sections.sections().at(1)[u"contents"_s][0];
    Q_EMIT modals.playlistWindowRequested(tunora::app::toVariant(album));
    status |= tunora::test::takeShots(*window, out,
                                      {{"window-playlist-light-1280", false, 1280, "en-IN"},
                                       {"window-playlist-dark-420", true, 420, "en-IN"}},
                                      1000, 900);
    closeAll();

    const tunora::Value& thumbnails = song[u"thumbnails"_s];
    modals.showArtistsBottomModal(song[u"artists"_s].toList(), thumbnails[0][u"url"_s].textOr());
    status |= tunora::test::takeShots(*window, out,
                                      {{"window-artists-light-1280", false, 1280, "en-IN"},
                                       {"window-artists-dark-420", true, 420, "en-IN"}},
                                      1000, 900);
    closeAll();

    // Of the fake playlists only CSTMPL1 already holds this song, so the window is given both
    // kinds.
    modals.addToPlaylist(song.toMap());
    status |= tunora::test::takeShots(*window, out,
                                      {{"window-add-to-playlist-light-1280", false, 1280, "en-IN"},
                                       {"window-add-to-playlist-dark-420", true, 420, "en-IN"}},
                                      1000, 900);
    closeAll();

    modals.showCreateplaylistModal(song);
    status |= tunora::test::takeShots(*window, out,
                                      {{"window-create-playlist-light-1280", false, 1280, "en-IN"},
                                       {"window-create-playlist-dark-420", true, 420, "ur"}},
                                      1000, 900);
    closeAll();

    modals.showImportplaylistModal();
    status |= tunora::test::takeShots(*window, out,
                                      {{"window-import-playlist-light-1280", false, 1280, "en-IN"},
                                       {"window-import-playlist-dark-420", true, 420, "en-IN"}},
                                      1000, 900);
    closeAll();

    // The options popup under a more button near the top right corner.
    for (const auto& [name, dark, width] : {std::tuple{"popup-options-light-1280", false, 1280},
                                            std::tuple{"popup-options-dark-420", true, 420}}) {
        // The x depends on the width: 1280 - 64 = 1216 in the wide shot, 420 - 64 = 356 in the
        // narrow one. That is why the popup is opened anew for each width instead of once for
        // both.
        modals.showPlayerOptionsModal(song.toMap(), QPointF(width - 64, 72), QSizeF(40, 40));
        status |= tunora::test::takeShots(*window, out, {{name, dark, width, "en-IN"}}, 1000, 600);
        closeAll();
    }

    // The import dialog while it counts, and after a link it does not know.
    actions.importStates = {{0, 0, u"Fetching Playlist Tracks..."_s, false, false},
                            {40, 10, u"Imported: Morning Light"_s, false, false}};
    // The fake's states must be in place before this call. The first has nothing counted yet, the
    // second carries 40 and 10.
    modals.importPlaylist(u"https://example.invalid/list"_s);
    status |= tunora::test::takeShots(*window, out,
                                      {{"dialog-import-light-1280", false, 1280, "en-IN"},
                                       {"dialog-import-dark-420", true, 420, "en-IN"}},
                                      1000, 600);
    closeAll();
    // Replaces the earlier states, so the counting ones do not come again. Only this state has its
    // last flag set, along with the error text.
    actions.importStates = {{0, 0, u"Invalid URL"_s, false, true}};
    modals.importPlaylist(QString());
    status |= tunora::test::takeShots(*window, out, {{"dialog-import-failed-dark-1280", true, 1280, "en-IN"}},
                                      1000, 400);
    closeAll();

    // Closed before main returns, since the temporary folder under the box goes with main's
    // locals.
    tunora::test::run(favourites->close());
    return status;
}
