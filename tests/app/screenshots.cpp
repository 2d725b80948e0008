// Takes screenshots of the real window: light and dark, 1280 and 420 pixels
// wide, and Urdu, into the folder given as the only argument. Exits non-zero
// when the window cannot be loaded or a picture cannot be written.
#include "app/router/router.h"
#include "app/theme/theme_state.h"
#include "generated/l10n/accessor_base.h"
#include "app/startup/state_types.h"
#include "screenshot_kit.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<QDir> folder = tunora::test::outputFolder(argc, argv);
    if (!folder) {
        return 2;
    }
    const QDir& out = *folder;

    tunora::app::ThemeState::instance().follow(nullptr);
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Tunora/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the window could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());

    return tunora::test::takeShots(*window, out,
                                   {
                                       {"light-1280", false, 1280, "en-IN", "/"},
                                       {"dark-1280", true, 1280, "en-IN", "/saved/favourites_page"},
                                       {"light-420", false, 420, "en-IN", "/search"},
                                       {"dark-420", true, 420, "es", "/settings"},
                                       {"urdu-1280", false, 1280, "ur", "/"},
                                       {"urdu-420", true, 420, "ur", "/saved"},
                                   },
                                   800, 700, [](const tunora::test::Shot& shot) {
                                       tunora::app::Router::instance().go(QString::fromLatin1(shot.location));
                                   });
}
