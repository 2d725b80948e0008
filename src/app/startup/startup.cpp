#include "app/startup/startup.h"

#include "app/router/router.h"
#include "app/startup/service_locator.h"
#include "app/theme/theme_state.h"
#include "app/views/image_cache.h"
#include "app/views/item_actions.h"
#include "devuduv/devuduv.h"
#include "generated/l10n/accessor_base.h"
#include "app/startup/state_types.h"
#include "larder/larder.h"
#include "platform/async/task.h"
#include "platform/core/log.h"
#include "services/library/library_service.h"
#include "services/lyrics/lyrics_service.h"
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>

#include <cstdio>


using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

const Logger& log() {
    static const Logger logger("Startup");
    return logger;
}

std::optional<QString> environment(const char* name) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(value);
}

Task<> initialiseLarder(QString dataFolder) {
    co_await larder::LarderX::initInAppDirectory(QDir(dataFolder).filePath(u"database"_s));
    for (const char* name : kStartupBoxes) {
        co_await larder::Larder().openBox(QString::fromLatin1(name));
    }
}

// Stores a visitor id that the client obtained. A failed write (a full disk)
// is logged: the next start simply asks for a new id.
Task<> storeVisitorId(QString visitorId) {
    try {
        co_await larder::Larder().box(u"SETTINGS"_s)->put(u"VISITOR_ID"_s, visitorId);
    } catch (const std::exception& error) {
        log().warning(u"Could not store the visitor id: "_s + QString::fromUtf8(error.what()));
    }
}

struct Program {
    std::shared_ptr<devuduv::DEVuduv> client;
    std::shared_ptr<services::SettingsManager> settings;
    std::shared_ptr<services::LibraryService> library;
    std::shared_ptr<services::LyricsService> lyrics;
    // Outlives the engine, which uses it without owning it.
    std::unique_ptr<CachedImageNetworkFactory> images;
    std::unique_ptr<QQmlApplicationEngine> engine;
};

Task<> start(Program& program, StartupOptions options) {
    const QString dataFolder =
        options.dataFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (dataFolder.isEmpty()) {
        throw Error(u"The platform names no per-user data folder"_s);
    }
    co_await initialiseLarder(dataFolder);

    const Value stored = larder::Larder().box(u"SETTINGS"_s)->get(u"VISITOR_ID"_s);
    const QString visitorId = stored.isText() ? stored.toText() : QString();

    devuduv::ServiceConfig service = devuduv::ServiceConfig::fromBuild();
    if (options.musicOrigin) {
        service.origin = *options.musicOrigin;
    }
    program.client = std::make_shared<devuduv::DEVuduv>(
        devuduv::YTConfig(visitorId, u"en"_s, u"IN"_s),
        [](const QString& id) { detach(storeVisitorId(id), "storing the visitor id"); },
        devuduv::ClientSettings::fromLarder(), std::move(service));

    program.settings = std::make_shared<services::SettingsManager>(services::refreshContextOf(*program.client));
    sl().registerSingleton(program.settings, u"SettingsManager"_s);

    program.library = std::make_shared<services::LibraryService>(*program.client);
    program.lyrics = std::make_shared<services::LyricsService>();
    sl().registerSingleton(program.client, u"DEVuduv"_s);
    setMusicClient(program.client.get());
    setLibrary(program.library.get());
    sl().registerSingleton(program.library, u"LibraryService"_s);
    sl().registerSingleton(program.lyrics, u"LyricsService"_s);

    // The language and theme follow the settings from the first frame on.
    const auto applyLanguage = [settings = program.settings] {
        l10n::applyInterfaceLanguage(settings->language().value(u"value"_s).textOr(u"en-IN"_s));
    };
    applyLanguage();
    program.settings->addListener(applyLanguage);
    ThemeState::instance().follow(program.settings.get());
    if (options.fontFolder) {
        FontState::instance().loadFrom(*options.fontFolder);
    }

    registerQmlTypes();
    program.engine = std::make_unique<QQmlApplicationEngine>();
    program.images = std::make_unique<CachedImageNetworkFactory>();
    program.engine->setNetworkAccessManagerFactory(program.images.get());
    program.engine->addImportPath(u"qrc:/"_s);
    program.engine->load(QUrl(u"qrc:/Tunora/App/Main.qml"_s));
    if (program.engine->rootObjects().isEmpty()) {
        throw Error(u"The window could not be loaded"_s);
    }
}

}  // namespace

ServiceLocator& sl() {
    static ServiceLocator registry;
    return registry;
}

StartupOptions StartupOptions::fromEnvironment() {
    StartupOptions options;
    options.dataFolder = environment("TUNORA_DATA_DIR");
    options.musicOrigin = environment("TUNORA_MUSIC_ORIGIN");
    options.fontFolder = environment("TUNORA_FONT_DIR");
    return options;
}

int runProgram(const StartupOptions& options) {
    Program program;
    int status = -1;
    const auto fail = [&status](const QString& message) {
        log().error(message);
        std::fprintf(stderr, "Tunora Music could not start: %s\n", message.toLocal8Bit().constData());
        status = 1;
        QCoreApplication::exit(1);
    };
    auto run = [&]() -> Task<> {
        try {
            co_await start(program, options);
        } catch (const std::exception& error) {
            fail(QString::fromUtf8(error.what()));
        }
    };
    Task<> task = run();
    const int loopStatus = QCoreApplication::exec();
    return status >= 0 ? status : loopStatus;
}

}  // namespace tunora::app
