#pragma once

// What the screenshot scenes share: each shot sets the palette (light or
// dark), the interface language and the window's width, lets the window
// settle and writes the grabbed picture as <name>.png into the folder.

#include "generated/l10n/accessor_base.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <functional>
#include <vector>

namespace tunora::test {

struct Shot {
    const char* name;
    bool dark;
    int width;
    const char* language;
    const char* location = "/";
};

// The folder of the pictures, made when missing.
inline QDir outputFolder(const char* path) {
    QDir out(QString::fromLocal8Bit(path));
    QDir().mkpath(out.path());
    return out;
}

// A 256-pixel PNG in a gradient of the colour: artwork for loopback servers.
inline QByteArray artwork(QColor colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 256, 256);
    gradient.setColorAt(0, colour.lighter(140));
    gradient.setColorAt(1, colour.darker(160));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits (at most five seconds) until every window and sheet the window's
// modal host shows has finished opening and every closing one has gone:
// on a slow renderer the opening animations take longer than their
// duration, as the animation advances a frame at a time.
inline void waitForModals(QQuickWindow& window) {
    const QObject* host = window.findChild<QObject*>(QStringLiteral("modalHost"));
    if (host == nullptr) {
        return;
    }
    const auto settled = [host] {
        QVariant shown = host->property("shown");
        if (shown.metaType() == QMetaType::fromType<QJSValue>()) {
            shown = shown.value<QJSValue>().toVariant();
        }
        const QVariantList popups = shown.toList();
        for (const QVariant& popup : popups) {
            const QObject* object = popup.value<QObject*>();
            if (object != nullptr && !object->property("opened").toBool()) {
                return false;
            }
        }
        return true;
    };
    for (int waited = 0; waited < 5000 && !settled(); waited += 20) {
        settle(20);
    }
}

// Returns 0 when every picture was written, else 1.
inline int takeShots(QQuickWindow& window, const QDir& out, const std::vector<Shot>& shots, int height, int settleMs,
                     const std::function<void(const Shot&)>& prepare = {}) {
    int status = 0;
    for (const Shot& shot : shots) {
        QPalette palette;
        palette.setColor(QPalette::Window, shot.dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
        QGuiApplication::setPalette(palette);
        l10n::applyInterfaceLanguage(QString::fromLatin1(shot.language));
        if (prepare) {
            prepare(shot);
        }
        window.resize(shot.width, height);
        settle(settleMs);
        waitForModals(window);
        const QImage image = window.grabWindow();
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

// A scene of the screenshot table: `open` shows what the scene is of and
// returns the window its shots grab (none when it cannot be shown);
// `prepare` runs before each of its shots, after the palette and the
// language are set.
struct Scene {
    const char* name;
    std::function<QQuickWindow*()> open;
    std::vector<Shot> shots;
    int height;
    int settleMs;
    std::function<void(const Shot&)> prepare = {};
};

// Takes the scenes in order, `after` (when given) after each. Returns 0
// when every scene opened and every picture was written, else 1.
inline int takeScenes(const QDir& out, const std::vector<Scene>& scenes, const std::function<void()>& after = {}) {
    int status = 0;
    for (const Scene& scene : scenes) {
        QQuickWindow* window = scene.open();
        if (window == nullptr) {
            std::fprintf(stderr, "the scene \"%s\" could not be shown\n", scene.name);
            status = 1;
        } else {
            status |= takeShots(*window, out, scene.shots, scene.height, scene.settleMs, scene.prepare);
        }
        if (after) {
            after();
        }
    }
    return status;
}

}  // namespace tunora::test
