// Takes screenshots of the real window: light and dark, 1280 and 420 pixels
// wide, and Urdu, into the folder given as the only argument. Exits non-zero
// when the window cannot be loaded or a picture cannot be written.
#include "app/router/router.h"
#include "app/theme/theme_state.h"
#include "generated/l10n/accessor_base.h"
#include "app/startup/state_types.h"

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
    };
    const Shot shots[] = {
        {"light-1280", false, 1280, "en-IN", "/"},
        {"dark-1280", true, 1280, "en-IN", "/saved/favourites_page"},
        {"light-420", false, 420, "en-IN", "/search"},
        {"dark-420", true, 420, "es", "/settings"},
        {"urdu-1280", false, 1280, "ur", "/"},
        {"urdu-420", true, 420, "ur", "/saved"},
    };
    int status = 0;
    for (const Shot& shot : shots) {
        usePalette(shot.dark);
        tunora::l10n::applyInterfaceLanguage(QString::fromLatin1(shot.language));
        tunora::app::Router::instance().go(QString::fromLatin1(shot.location));
        window->resize(shot.width, 800);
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
