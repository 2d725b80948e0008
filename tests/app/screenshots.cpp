// Takes screenshots of the real window: light and dark, 1280 and 420 pixels
// wide, and Urdu; the mini player and the now-playing page over a fake
// current song, 1280 and 700 wide; the message a song window's Share row
// shows once it has closed; into the folder given as the only
// argument. Exits non-zero
// when the window cannot be loaded or a picture cannot be written.
#include "app/providers/media_player_provider.h"
#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/startup/state_types.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "app/theme/theme_state.h"
#include "devuduv/client/client.h"
#include "platform/share/fake_share.h"
#include "playback_rig.h"
#include "screenshot_kit.h"
#include "tunora/build_config.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

extern "C" {
const char* __lsan_default_options() { return "suppressions=" TUNORA_LSAN_SUPPRESSIONS; }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::optional<QDir> out = tunora::test::outputFolder(argc, argv);
    if (!out) {
        return 2;
    }

    tunora::app::ThemeState::instance().follow(nullptr);
    // The program's face when scripts/fetch-fonts has fetched it.
    tunora::app::FontState::instance().loadFrom(QString::fromUtf8(tunora::build::kFontFolder));
    tunora::app::registerQmlTypes();
    // The shots named "mini-…" and "player-…" show a song playing. One rig
    // serves them all: its store stays open while the pages that read it
    // live.
    tunora::app::test::PlaybackRig playback(true);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Tunora/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the window could not be loaded\n");
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());

    // A guarded page over the window's pages (the router's pages are not
    // guarded yet); the process-wide checker has no address here, so it
    // sends nothing. The shots named "offline-…" show it, with a floating
    // message.
    QQmlComponent guardComponent(&engine);
    guardComponent.setData(R"(import QtQuick
import Tunora.App
InternetGuard { anchors.fill: parent; EmptyPage { anchors.fill: parent; title: "Home" } })",
                           QUrl(QStringLiteral("qrc:/screenshots/Guard.qml")));
    std::unique_ptr<QObject> guard;
    std::int64_t failure = 0;
    bool guardFailed = false;
    // The shots named "share-…": a song window's Share row taken, through
    // the program's own actions, to a share interface that takes the link.
    tunora::FakeShareInterface share;
    tunora::app::setShareInterface(&share);
    const auto prepare = [&](const tunora::test::Shot& shot) {
        // What the last shot opened (a popup stays until tapped away) goes.
        if (auto* host = window->findChild<QQuickItem*>(QStringLiteral("modalHost"))) {
            QMetaObject::invokeMethod(host, "closeAll");
        }
        tunora::app::Router::instance().go(QString::fromLatin1(shot.location));
        guard.reset();
        tunora::app::MediaPlayerProvider::instance().attach(nullptr);
        if (std::strncmp(shot.name, "mini-", 5) == 0 || std::strncmp(shot.name, "player-", 7) == 0) {
            tunora::app::MediaPlayerProvider::instance().attach(&playback.player());
            if (playback.audio().queue().empty()) {
                playback.queue({QStringLiteral("a"), QStringLiteral("b")}, 0);
                playback.setState(QStringLiteral("ready"), true);
                playback.audio().setDuration(std::chrono::milliseconds(214000));
                playback.audio().setBuffered(std::chrono::milliseconds(120000));
                playback.audio().setPosition(std::chrono::milliseconds(83000));
                // The first song builds the mini player's artwork and its
                // effect and fetches the palette: slow under the sanitizer,
                // so it gets its own time before the shot's.
                tunora::test::settle(700);
            }
            if (shot.name[0] == 'p') {
                tunora::app::Router::instance().push(QStringLiteral("/player"));
            }
            // "player-options-…": the more button's popup, once the page has
            // slid in (the popup is placed beside the button as it is then).
            if (std::strncmp(shot.name, "player-options-", 15) == 0) {
                tunora::test::settle(700);
                auto* more = window->findChild<QQuickItem*>(QStringLiteral("nowPlayingMore"));
                if (more == nullptr || !QMetaObject::invokeMethod(more, "clicked")) {
                    std::fprintf(stderr, "no more button on the now-playing page\n");
                    guardFailed = true;
                }
            }
        }
        if (std::strncmp(shot.name, "share-", 6) == 0) {
            Q_EMIT tunora::app::Modals::instance().songWindowRequested(tunora::app::toVariant(tunora::Map{
                {QStringLiteral("videoId"), QStringLiteral("v1")}, {QStringLiteral("title"), QStringLiteral("Song")}}));
            // A window's items hang from the overlay by item, not by object.
            const std::function<QQuickItem*(QQuickItem*)> find = [&find](QQuickItem* item) -> QQuickItem* {
                if (item->objectName() == QStringLiteral("shareRow")) {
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
                guardFailed = true;
            }
            return;
        }
        if (std::strncmp(shot.name, "offline-", 8) != 0) {
            return;
        }
        guard.reset(guardComponent.create());
        if (guard == nullptr) {
            std::fprintf(stderr, "%s\n", qPrintable(guardComponent.errorString()));
            guardFailed = true;
            return;
        }
        // Over the pages, as a guarded page lies; the shell stays beside it.
        auto* pages = window->findChild<QQuickItem*>(QStringLiteral("pageView"));
        qobject_cast<QQuickItem*>(guard.get())->setParentItem(pages != nullptr ? pages : window->contentItem());
        tunora::devuduv::YTClient::lastConnectionErrorTime().setValue(++failure);
        tunora::app::BottomMessage::instance().showText(QStringLiteral("Added to Favourites"));
    };
    const int status = tunora::test::takeShots(*window, *out,
                                               {
                                                   {"light-1280", false, 1280, "en-IN", "/"},
                                                   {"dark-1280", true, 1280, "en-IN", "/saved/favourites_page"},
                                                   {"light-420", false, 420, "en-IN", "/search"},
                                                   {"dark-420", true, 420, "es", "/settings"},
                                                   {"urdu-1280", false, 1280, "ur", "/"},
                                                   {"urdu-420", true, 420, "ur", "/saved"},
                                                   {"mini-light-1280", false, 1280, "en-IN", "/"},
                                                   {"mini-dark-700", true, 700, "en-IN", "/search"},
                                                   {"mini-light-420", false, 420, "en-IN", "/"},
                                                   {"player-light-1280", false, 1280, "en-IN", "/"},
                                                   {"player-dark-700", true, 700, "en-IN", "/"},
                                                   {"player-light-700", false, 700, "en-IN", "/"},
                                                   {"player-dark-1280", true, 1280, "en-IN", "/"},
                                                   {"player-options-light-1280", false, 1280, "en-IN", "/"},
                                                   {"player-options-dark-700", true, 700, "en-IN", "/"},
                                                   {"share-light-1280", false, 1280, "en-IN", "/"},
                                                   {"share-dark-420", true, 420, "en-IN", "/"},
                                                   {"offline-light-1280", false, 1280, "en-IN", "/"},
                                                   {"offline-dark-420", true, 420, "en-IN", "/"},
                                                   {"offline-urdu-420", false, 420, "ur", "/"},
                                               },
                                               800, 700, prepare);
    tunora::app::MediaPlayerProvider::instance().attach(nullptr);
    tunora::app::setShareInterface(nullptr);
    return guardFailed ? 1 : status;
}
