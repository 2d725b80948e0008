#include "app/startup/startup.h"

#include "app/guard/reachability.h"
#include "app/providers/media_player_provider.h"
#include "app/providers/service_providers.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/startup/app_item_actions.h"
#include "app/startup/qml_types.h"
#include "app/startup/quit_signals.h"
#include "app/startup/scene_graph.h"
#include "app/theme/theme_state.h"
#include "app/views/image_cache.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "devuduv/devuduv.h"
#include "generated/l10n/accessor_base.h"
#include "generated/l10n/intl.h"
#include "larder/larder.h"
#include "platform/async/task.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/loudness_enhancer.h"
#include "platform/core/log.h"
#include "platform/desktop/desktop_share.h"
#include "platform/desktop/desktop_url_opener.h"
#include "platform/desktop/screen_saver_inhibitor.h"
#include "services/downloads/download_manager.h"
#include "services/history/add_history.h"
#include "services/library/library_service.h"
#include "services/lyrics/lyrics_service.h"
#include "services/media_player/media_player.h"
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"
#include "youtube_unspool/yt_audio_stream/audio_stream_server.h"
#include "youtube_unspool/yt_audio_stream/stream_resolutions.h"
#include "youtube_unspool/yt_audio_stream/youtube_audio_source.h"

#include "tunora/build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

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

// A registry entry for an object that something else owns for the life of
// the process.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// A play as history records it: locally and, by the settings, to the
// service. The coroutine takes its arguments by value: nothing it reads
// lives in a closure.
Task<> recordPlay(devuduv::DEVuduv* client, devuduv::ItemMap song) {
    co_await services::addHistory(std::move(song), services::watchHistoryReport(*client));
}

}  // namespace

// The window openers of the item actions and the three QML providers'
// attachments. Taken back (the last member of Program goes first) before the
// services go.
struct Offered {
    Offered() = default;
    Offered(const Offered&) = delete;
    Offered& operator=(const Offered&) = delete;
    ~Offered() { withdrawServices(); }
};

class Program {
  public:
    std::shared_ptr<devuduv::DEVuduv> client;
    std::shared_ptr<services::SettingsManager> settings;
    std::shared_ptr<services::MediaPlayer> player;
    std::shared_ptr<services::LibraryService> library;
    std::shared_ptr<DesktopShareInterface> share;
    std::shared_ptr<DesktopFilePicker> picker;
    std::shared_ptr<services::FileStorage> storage;
    std::shared_ptr<services::DownloadManager> downloads;
    std::shared_ptr<services::LyricsService> lyrics;
    std::shared_ptr<services::ServiceAddresses> addresses;
    std::shared_ptr<UrlOpener> urls;
    std::shared_ptr<ScreenSaverInhibitor> wakeLock;
    // Outlives the engine, which uses it without owning it.
    std::unique_ptr<CachedImageNetworkFactory> images;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::optional<Offered> offered;
};

void ProgramDeleter::operator()(Program* program) const {
    // The providers and window openers are taken back while the services are
    // still registered: what follows a provider looks the services up when
    // it hears of the change.
    program->offered.reset();
    // The registry holds the services too: without this they would outlive
    // the program, and the event loop, until the process's static objects go.
    sl().clear();
    delete program;
}

QQuickWindow* programWindow(const Program& program) {
    if (!program.engine || program.engine->rootObjects().isEmpty()) {
        return nullptr;
    }
    return qobject_cast<QQuickWindow*>(program.engine->rootObjects().front());
}

namespace {

// "First frame" on the "Startup" category's debug level (off unless
// QT_LOGGING_RULES turns it on), when the window's first frame is on screen:
// what the start-up benchmark waits for. Written on the render thread, at
// the moment the frame was swapped.
void reportFirstFrame(QQuickWindow* window) {
    if (window == nullptr) {
        return;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { log().debug(u"First frame"_s); },
        static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
}

// Ends the program when start-up fails once the loop runs.
void failStartup(const QString& message) {
    log().error(message);
    std::fprintf(stderr, "Tunora Music could not start: %s\n", message.toLocal8Bit().constData());
    QCoreApplication::exit(1);
}

// libmpv pulls in a few hundred libraries, which take longer to load than the
// whole window takes to build: the audio back end starts right after the
// first frame (or a second after the window loaded, should no frame come).
// What the player is asked meanwhile waits for it. A back end that cannot
// start ends the program as any failed start-up step does.
void startAudioAfterFirstFrame(QQuickWindow* window, AudioPlayer& audio) {
    const auto startAudio = [&audio, asked = std::make_shared<bool>(false)] {
        if (std::exchange(*asked, true)) {
            return;
        }
        try {
            audio.start();
            log().debug(u"The audio back end started"_s);
        } catch (const std::exception& error) {
            failStartup(QString::fromUtf8(error.what()));
        }
    };
    if (window == nullptr) {
        startAudio();
        return;
    }
    // Queued to the loop: the frame is reported on the render thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, startAudio,
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(std::chrono::seconds(1), window, startAudio);
}

Task<> start(Program& program, StartupOptions options) {
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build::kVersion));
    const QString dataFolder =
        options.dataFolder.value_or(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (dataFolder.isEmpty()) {
        throw Error(u"The platform names no per-user data folder"_s);
    }
    co_await initialiseLarder(dataFolder);

    // The background media session publishes nothing on this platform: the
    // audio back end takes the player over. It loads libmpv, with an 8 MiB
    // demuxer buffer, the title "Tunora Music" and playlist prefetch on —
    // once the window is on screen (see startAudioAfterFirstFrame).
    AudioPlayer::Options audio;
    audio.startLater = true;
    audio.audioOutput = options.audioOutput.value_or(QString::fromUtf8(build::kAudioOutput)).toUtf8();
    audio.pcmFile = options.audioFile.value_or(QString());
    audio.untimedOutput = options.untimedAudioOutput;
    audio.demuxerBytes = 8388608;
    audio.title = "Tunora Music";
    audio.prefetchPlaylist = true;
    auto audioPlayer = std::make_unique<AudioPlayer>(audio);
    AudioPlayer& audioBackEnd = *audioPlayer;

    // A stored setting that would break the client (a visitor id that no
    // header can carry, a language or country of no table; a backup of an
    // older build could have stored one) is removed, so that it reads as on
    // a first start: a new visitor id is asked for, the defaults apply.
    for (const services::SettingFault& removed : co_await services::removeUnfitSettings()) {
        log().warning(u"The stored setting "_s + removed.key + u" "_s + removed.fault + u": removed"_s);
    }
    const Value stored = larder::Larder().box(u"SETTINGS"_s)->get(u"VISITOR_ID"_s);
    const QString visitorId = stored.isText() ? stored.toText() : QString();

    devuduv::ServiceConfig service = devuduv::ServiceConfig::fromBuild();
    if (options.musicOrigin) {
        service.origin = *options.musicOrigin;
    }
    ReachabilityChecker::instance().configure({.target = QUrl(service.origin)});
    unspool::UnspoolConfig streams = unspool::UnspoolConfig::fromBuild();
    if (options.videoOrigin) {
        streams.videoOrigin = QUrl(*options.videoOrigin);
    }
    program.client = std::make_shared<devuduv::DEVuduv>(
        devuduv::YTConfig(visitorId, u"en"_s, u"IN"_s),
        [](const QString& id) { detach(storeVisitorId(id), "storing the visitor id"); },
        services::programClientSettings(), std::move(service));
    // A first start asks for a visitor id at once rather than with the
    // first request of a page, so that it is stored early.
    if (visitorId.isEmpty()) {
        detach(program.client->resetVisitorId(), "fetching a visitor id");
    }

    co_await services::FileStorage::initialise(options.downloadsFolder.value_or(QString()));

    program.settings = std::make_shared<services::SettingsManager>(services::refreshContextOf(*program.client));
    sl().registerSingleton(program.settings, u"SettingsManager"_s);

    const QString audioStreamUrl = co_await unspool::createAudioStreamServer(streams);
    sl().registerNamed(u"audioStreamUrl"_s, audioStreamUrl);

    devuduv::DEVuduv* client = program.client.get();
    services::MediaPlayer::Options playback;
    // The streams chosen for songs, shared by their entries: a song queued
    // again, or played again, starts from the address resolved before while
    // it is valid.
    auto resolutions = std::make_shared<unspool::StreamResolutions>();
    playback.streamSource = [streams, resolutions](QString videoId, QString quality, MediaItem item) -> AudioSourcePtr {
        return std::make_shared<unspool::YouTubeAudioSource>(std::move(videoId), std::move(quality), std::move(item),
                                                             streams, resolutions);
    };
    program.player = std::make_shared<services::MediaPlayer>(
        std::move(audioPlayer), *program.settings, *program.client,
        [client](devuduv::ItemMap song) { return recordPlay(client, std::move(song)); }, std::move(playback));
    sl().registerSingleton(unowned(program.player->loudnessEnhancer()), u"LoudnessEnhancer"_s);
    sl().registerSingleton(program.player, u"MediaPlayer"_s);

    program.library = std::make_shared<services::LibraryService>(*program.client);

    // File storage restores into the settings, the library and the client,
    // so it is made once they exist; it takes its place in the registry
    // below all the same.
    program.share = std::make_shared<DesktopShareInterface>();
    program.picker = std::make_shared<DesktopFilePicker>();
    program.storage = std::make_shared<services::FileStorage>(
        *program.share, *program.picker,
        services::BackupTargets{program.settings.get(), program.library.get(), program.client.get()});

    services::DownloadManager::Options downloads;
    downloads.unspool = streams;
    program.downloads = std::make_shared<services::DownloadManager>(*program.storage, *program.settings,
                                                                    *program.client, std::move(downloads));
    sl().registerSingleton(program.downloads, u"DownloadManager"_s);

    services::LrclibConfig lyrics = services::LrclibConfig::fromBuild();
    if (options.lyricsBase) {
        QString base = *options.lyricsBase;
        lyrics.base = QUrl(base.endsWith(u'/') ? base : base + u'/');
    }
    program.lyrics = std::make_shared<services::LyricsService>(std::move(lyrics));
    sl().registerSingleton(unowned(Router::instance()), u"Router"_s);
    sl().registerSingleton(program.client, u"DEVuduv"_s);
    sl().registerSingleton(program.storage, u"FileStorage"_s);
    sl().registerSingleton(program.library, u"LibraryService"_s);
    sl().registerSingleton(program.lyrics, u"LyricsService"_s);
    // After the fixed entries: the addresses of the services that pages and
    // actions make themselves.
    program.addresses = std::make_shared<services::ServiceAddresses>(serviceAddressesOf(options));
    sl().registerSingleton(program.addresses, u"ServiceAddresses"_s);
    // The desktop's own interfaces, for the pages that share, pick files or
    // open a web page (file storage holds the first two as well).
    sl().registerSingleton<ShareInterface>(program.share, u"ShareInterface"_s);
    sl().registerSingleton<FilePicker>(program.picker, u"FilePicker"_s);
    program.urls = options.urlOpener ? options.urlOpener : std::make_shared<DesktopUrlOpener>();
    sl().registerSingleton<UrlOpener>(program.urls, u"UrlOpener"_s);
    program.wakeLock = std::make_shared<ScreenSaverInhibitor>(u"Tunora"_s);
    sl().registerSingleton<WakeLock>(program.wakeLock, u"WakeLock"_s);
    log().info(u"Registered: "_s + sl().order().join(u", "_s));
    program.offered.emplace();
    offerServices();

    // The language and theme follow the settings from the first frame on.
    FontState::instance().loadFrom(options.fontFolder.value_or(QString::fromUtf8(build::kFontFolder)));
    const auto applyLanguage = [settings = program.settings] {
        l10n::applyInterfaceLanguage(settings->language().value(u"value"_s).textOr(u"en-IN"_s));
        FontState::instance().coverUrdu(l10n::currentLocaleName() == u"ur"_s);
    };
    applyLanguage();
    program.settings->addListener(applyLanguage);
    ThemeState::instance().follow(program.settings.get());

    registerQmlTypes();
    program.engine = std::make_unique<QQmlApplicationEngine>();
    program.images = std::make_unique<CachedImageNetworkFactory>();
    program.engine->setNetworkAccessManagerFactory(program.images.get());
    program.engine->addImportPath(u"qrc:/"_s);
    program.engine->load(QUrl(u"qrc:/Tunora/App/Main.qml"_s));
    if (program.engine->rootObjects().isEmpty()) {
        throw Error(u"The window could not be loaded"_s);
    }
    reportFirstFrame(programWindow(program));
    paceSoftwareFrames(programWindow(program));
    startAudioAfterFirstFrame(programWindow(program), audioBackEnd);
    log().info(u"The window is open"_s);
}

}  // namespace

Task<> storeVisitorId(QString visitorId) {
    try {
        co_await larder::Larder().box(u"SETTINGS"_s)->put(u"VISITOR_ID"_s, visitorId);
    } catch (const std::exception& error) {
        log().warning(u"Could not store the visitor id: "_s + QString::fromUtf8(error.what()));
    }
}

namespace {
template <typename T>
T* registered(const ServiceLocator& registry) {
    return registry.has<T>() ? &registry.get<T>() : nullptr;
}
}  // namespace

namespace {
AppItemActions& programActions() {
    static AppItemActions actions;
    return actions;
}
}  // namespace

void offerServices() {
    const ServiceLocator& registry = sl();
    // The views' actions; they ask for windows, which the window's Modals
    // opens.
    programActions().setWindowOpeners({
        .songWindow = [](Map item) { Q_EMIT Modals::instance().songWindowRequested(toVariant(item)); },
        .playlistWindow = [](Map item) { Q_EMIT Modals::instance().playlistWindowRequested(toVariant(item)); },
    });
    setProgramItemActions(&programActions());
    // The change-notifier providers, outermost first.
    SettingsProvider::instance().attach(registered<services::SettingsManager>(registry));
    MediaPlayerProvider::instance().attach(registered<services::MediaPlayer>(registry));
    LibraryProvider::instance().attach(registered<services::LibraryService>(registry));
}

void withdrawServices() {
    LibraryProvider::instance().attach(nullptr);
    MediaPlayerProvider::instance().attach(nullptr);
    SettingsProvider::instance().attach(nullptr);
    // The actions stay given: without the services they look up, each
    // fails as a missing service does; without the window, no window opens.
    programActions().setWindowOpeners({});
}

StartupOptions StartupOptions::fromEnvironment() {
    StartupOptions options;
    options.dataFolder = environment("TUNORA_DATA_DIR");
    options.musicOrigin = environment("TUNORA_MUSIC_ORIGIN");
    options.videoOrigin = environment("TUNORA_VIDEO_ORIGIN");
    options.lyricsBase = environment("TUNORA_LYRICS_BASE");
    options.chartsHost = environment("TUNORA_CHARTS_HOST");
    options.chartPagesHost = environment("TUNORA_CHART_PAGES_HOST");
    options.releaseFeed = environment("TUNORA_RELEASE_FEED_URL");
    options.downloadPage = environment("TUNORA_DOWNLOAD_PAGE_URL");
    options.catalogueApiBase = environment("TUNORA_CATALOGUE_API_BASE");
    options.catalogueTokenUrl = environment("TUNORA_CATALOGUE_TOKEN_URL");
    options.audioOutput = environment("TUNORA_AUDIO_OUTPUT");
    options.audioFile = environment("TUNORA_AUDIO_FILE");
    options.fontFolder = environment("TUNORA_FONT_DIR");
    options.downloadsFolder = environment("TUNORA_DOWNLOADS_DIR");
    return options;
}

services::ServiceAddresses serviceAddressesOf(const StartupOptions& options) {
    services::ServiceAddresses addresses = services::ServiceAddresses::fromBuild();
    if (options.chartsHost) {
        addresses.setChartsHost(*options.chartsHost);
    }
    if (options.chartPagesHost) {
        addresses.setChartPagesHost(*options.chartPagesHost);
    }
    if (options.releaseFeed) {
        addresses.setReleaseFeed(*options.releaseFeed);
    }
    if (options.downloadPage) {
        addresses.setDownloadPage(*options.downloadPage);
    }
    if (options.catalogueApiBase) {
        addresses.setCatalogueApiBase(*options.catalogueApiBase);
    }
    if (options.catalogueTokenUrl) {
        addresses.setCatalogueTokenUrl(*options.catalogueTokenUrl);
    }
    return addresses;
}

Task<ProgramHandle> startProgram(StartupOptions options) {
    ProgramHandle program(new Program);
    co_await start(*program, std::move(options));
    co_return std::move(program);
}

int runProgram(const StartupOptions& options) {
    ProgramHandle program;
    int status = -1;
    const auto fail = [&status](const QString& message) {
        status = 1;
        failStartup(message);
    };
    auto run = [&]() -> Task<> {
        try {
            ProgramHandle started = co_await startProgram(options);
            program = std::move(started);
        } catch (const std::exception& error) {
            fail(QString::fromUtf8(error.what()));
        }
    };
    // SIGTERM, SIGINT and SIGHUP end the loop as the window's close does,
    // so the program below goes as it does then.
    QuitOnSignals quitOnSignals;
    Task<> task = run();
    // A step may fail before the first suspension, that is before the loop
    // runs, where QCoreApplication::exit() would be lost.
    if (status >= 0) {
        return status;
    }
    const int loopStatus = QCoreApplication::exec();
    return status >= 0 ? status : loopStatus;
}

}  // namespace tunora::app
