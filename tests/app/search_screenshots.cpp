// Screenshots of the search page with typed results (light and dark, 1280
// and 420 pixels wide) and of a "more" page, against a loopback fake of the
// music service that also answers the artwork. Writes into the folder given
// as the only argument.
#include "app/startup/state_types.h"
#include "app/theme/theme_state.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "screenshot_kit.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

extern "C" {
// LeakSanitizer looks this function up by its unmangled name, hence the C linkage. The
// suppressions path is a macro holding a string literal, joined to the prefix at compile time.
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

using namespace Qt::Literals::StringLiterals;

namespace {

// The page as the router would show it, in a window of its own.
const char* kGallery = R"(
import QtQuick
import QtQuick.Window
import Tunora.App
Window {
    id: window
    visible: true
    width: 1280
    height: 800
    color: AppTheme.background
    property var extra
    SearchPage { anchors.fill: parent; extra: window.extra; title: "Search" }
}
)";

}  // namespace

// The order of the steps matters: the fake server's answers and the storage are ready before the
// client is built, and the client is set before any QML loads. One engine then shows two windows
// in turn, the typed search and the "more" page. Exit code 2 means no usable output folder, 1 that
// the page or its field did not come up; otherwise the result of the shots is returned.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<QDir> folder = tunora::test::outputFolder(argc, argv);
    if (!folder) {
        return 2;
    }

    tunora::test::FakeHttpServer server;
    QString base = server.baseUrl().toString();
    // The base replaces an origin in the fixture that is followed by a path. With its slash kept,
    // "/s1" would be requested as "//s1" and miss the prefixes registered below.
    if (base.endsWith(u'/')) {
        base.chop(1);
    }
    const QColor colours[] = {QColor(0xc6, 0x28, 0x28), QColor(0x15, 0x65, 0xc0), QColor(0x2e, 0x7d, 0x32),
                              QColor(0xff, 0x8f, 0x00), QColor(0x00, 0x89, 0x7b)};
    // Paired by index with the colours, so "UCdp" (index 3) gets 0xff8f00. Both arrays and the
    // loop's bound of 5 must change together.
    const char* ids[] = {"s1", "s2", "s3", "UCdp", "m1"};
    for (int i = 0; i < 5; ++i) {
        // Matching by prefix lets a longer path, such as "/s1" with a size suffix, get the same
        // picture.
        server.onPrefix("GET", u"/"_s + QString::fromLatin1(ids[i]), {.body = tunora::test::artwork(colours[i])});
    }
    QString results = QString::fromUtf8(tunora::test::readFixture(tunora::test::testData(u"search/results.json"_s)));
    results.replace(u"http://127.0.0.1:9"_s, base);
    tunora::HttpHeaders json;
    json.add("Content-Type", "application/json; charset=UTF-8");
    server.on("POST", u"/youtubei/v1/search"_s, {.headers = json, .body = results.toUtf8()});

    tunora::test::TempDir store;
    // The storage is set up in a temporary folder before a box is opened, so the run starts
    // without stored history.
    tunora::larder::Larder().init(store.path());
    const auto settings = tunora::test::run(tunora::larder::Larder().openBox(u"SETTINGS"_s));
    const auto history = tunora::test::run(tunora::larder::Larder().openBox(u"SEARCH_HISTORY"_s));

    tunora::devuduv::ServiceConfig config;
    config.origin = base;
    config.apiKey = u"test-key"_s;
    tunora::devuduv::DEVuduv client(tunora::devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s), {},
                                    tunora::devuduv::ClientSettings::fromLarder(), std::move(config));
    // A plain pointer to a local: it is taken back at the end of the run, before the client is
    // destroyed.
    tunora::app::setMusicClient(&client);

    tunora::app::ThemeState::instance().follow(nullptr);
    // The QML text imports Tunora.App, so the types are registered before the engine loads it.
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    engine.loadData(kGallery);
    // loadData returns nothing; a failed load shows only as an empty list of root objects.
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the search page could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    QObject* field = window->findChild<QObject*>(u"searchField"_s);
    if (field == nullptr) {
        std::fprintf(stderr, "no search field\n");
        return 1;
    }
    field->setProperty("text", u"daft punk"_s);
    // Setting the text from code does not emit this signal, so it is raised by hand, as pressing
    // Enter would.
    QMetaObject::invokeMethod(field, "accepted");

    int status = tunora::test::takeShots(*window, *folder,
                                               {
                                                   {"search-light-1280", false, 1280, "en-IN"},
                                                   {"search-dark-1280", true, 1280, "en-IN"},
                                                   {"search-light-420", false, 420, "en-IN"},
                                                   {"search-dark-420", true, 420, "en-IN"},
                                               },
                                               800, 1200);

    // The field focused again and turned to (as a click into it does): the
    // search history under it.
    tunora::test::run(history->put(u"daft punk live"_s, u"Daft Punk live"_s));
    QMetaObject::invokeMethod(field, "forceActiveFocus");
    QMetaObject::invokeMethod(window->findChild<QObject*>(u"searchPage"_s), "openSuggestions");
    // Or-ing keeps an earlier failure: 1 from the first set and 0 here still gives 1.
    status |= tunora::test::takeShots(*window, *folder,
                                      {
                                          {"search-suggestions-light-1280", false, 1280, "en-IN"},
                                          {"search-suggestions-dark-420", true, 420, "en-IN"},
                                      },
                                      800, 1200);

    // A "more" page: the query in the bar, no section headers.
    const tunora::Map endpoint{{u"query"_s, u"daft punk"_s}, {u"params"_s, u"SONGS"_s}};
    // Initial properties apply only to objects created by later loads, so this comes before
    // loadData. The first window was made without them and its "extra" stayed undefined.
    engine.setInitialProperties(
        {{u"extra"_s, tunora::app::toVariant(tunora::Map{{u"endpoint"_s, endpoint}, {u"isMore"_s, true}})}});
    engine.loadData(kGallery);
    // Closed only once the second window exists, so it is not the last visible one. Closing does
    // not remove it from the engine's roots, which is why the new window is taken from the back of
    // the list.
    window->close();
    auto* more = qobject_cast<QQuickWindow*>(engine.rootObjects().back());
    status |= tunora::test::takeShots(*more, *folder,
                                      {
                                          {"search-more-light-1280", false, 1280, "en-IN"},
                                          {"search-more-dark-400", true, 400, "en-IN"},
                                      },
                                      800, 1200);
    tunora::app::setMusicClient(nullptr);
    tunora::test::run(settings->close());
    tunora::test::run(history->close());
    return status;
}
