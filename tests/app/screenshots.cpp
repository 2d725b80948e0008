// Takes screenshots of the real window: light and dark, 1280 and 420 pixels
// wide, and Urdu, into the folder given as the only argument. Exits non-zero
// when the window cannot be loaded or a picture cannot be written.
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "devuduv/client/client.h"
#include "app/theme/theme_state.h"
#include "generated/l10n/accessor_base.h"
#include "app/startup/state_types.h"
#include "tunora/build_config.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}


namespace {

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void usePalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
    QGuiApplication::setPalette(palette);
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    tunora::app::ThemeState::instance().follow(nullptr);
    // The program's face when scripts/fetch-fonts has fetched it.
    tunora::app::FontState::instance().loadFrom(QString::fromUtf8(tunora::build::kFontFolder));
    tunora::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Tunora/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the window could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());

    struct Shot {
        const char* name;
        bool dark;
        int width;
        const char* language;
        const char* location;
        // The offline screen over a guarded page, and a floating message.
        bool offline = false;
    };
    const Shot shots[] = {
        {"light-1280", false, 1280, "en-IN", "/"},
        {"dark-1280", true, 1280, "en-IN", "/saved/favourites_page"},
        {"light-420", false, 420, "en-IN", "/search"},
        {"dark-420", true, 420, "es", "/settings"},
        {"urdu-1280", false, 1280, "ur", "/"},
        {"urdu-420", true, 420, "ur", "/saved"},
        {"offline-light-1280", false, 1280, "en-IN", "/", true},
        {"offline-dark-420", true, 420, "en-IN", "/", true},
        {"offline-urdu-420", false, 420, "ur", "/", true},
    };
    // A guarded page over the window's pages (the router's pages are not
    // guarded yet); the process-wide checker has
    // no address here, so it sends nothing.
    QQmlComponent guardComponent(&engine);
    guardComponent.setData(R"(import QtQuick
import Tunora.App
InternetGuard { anchors.fill: parent; EmptyPage { anchors.fill: parent; title: "Home" } })",
                           QUrl(QStringLiteral("qrc:/screenshots/Guard.qml")));
    std::int64_t failure = 0;
    int status = 0;
    for (const Shot& shot : shots) {
        usePalette(shot.dark);
        tunora::l10n::applyInterfaceLanguage(QString::fromLatin1(shot.language));
        tunora::app::Router::instance().go(QString::fromLatin1(shot.location));
        window->resize(shot.width, 800);
        std::unique_ptr<QObject> guard;
        if (shot.offline) {
            guard.reset(guardComponent.create());
            if (guard == nullptr) {
                std::fprintf(stderr, "%s\n", qPrintable(guardComponent.errorString()));
                return 1;
            }
            // Over the pages, as a guarded page lies; the shell stays beside it.
            auto* pages = window->findChild<QQuickItem*>(QStringLiteral("pageView"));
            qobject_cast<QQuickItem*>(guard.get())->setParentItem(pages != nullptr ? pages : window->contentItem());
            tunora::devuduv::YTClient::lastConnectionErrorTime().setValue(++failure);
            tunora::app::BottomMessage::instance().showText(QStringLiteral("Added to Favourites"));
        }
        settle(700);
        const QImage image = window->grabWindow();
        const QString path = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
        if (image.isNull() || !image.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            status = 1;
        } else {
            std::printf("wrote %s\n", qPrintable(path));
        }
    }
    return status;
}
