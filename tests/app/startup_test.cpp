// The visitor-id callback: a write that fails is logged, never thrown into
// the client that called it. Which devices count as a GPU for the choice of
// the scene graph. The software scene graph's frame pacer: which update
// requests pass, which wait, and what a waiting one becomes.
#include "app/startup/startup.h"
#include "app/startup/scene_graph.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QEvent>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

TEST(Startup, AVisitorIdThatCannotBeStoredIsLogged) {
    // No store is open in this process: the write fails.
    test::LogCapture log("Startup");
    EXPECT_NO_THROW(test::run(storeVisitorId(u"CgtWaXNpdG9y"_s)));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].startsWith(u"Could not store the visitor id: "_s)) << log.messages()[0].toStdString();
}

TEST(Startup, EachEnvironmentVariableNamesItsOption) {
    const struct {
        const char* variable;
        std::optional<QString> StartupOptions::*option;
    } cases[] = {
        {"TUNORA_DATA_DIR", &StartupOptions::dataFolder},
        {"TUNORA_MUSIC_ORIGIN", &StartupOptions::musicOrigin},
        {"TUNORA_VIDEO_ORIGIN", &StartupOptions::videoOrigin},
        {"TUNORA_LYRICS_BASE", &StartupOptions::lyricsBase},
        {"TUNORA_CHARTS_HOST", &StartupOptions::chartsHost},
        {"TUNORA_CHART_PAGES_HOST", &StartupOptions::chartPagesHost},
        {"TUNORA_RELEASE_FEED_URL", &StartupOptions::releaseFeed},
        {"TUNORA_CATALOGUE_API_BASE", &StartupOptions::catalogueApiBase},
        {"TUNORA_CATALOGUE_TOKEN_URL", &StartupOptions::catalogueTokenUrl},
        {"TUNORA_AUDIO_OUTPUT", &StartupOptions::audioOutput},
        {"TUNORA_AUDIO_FILE", &StartupOptions::audioFile},
        {"TUNORA_FONT_DIR", &StartupOptions::fontFolder},
        {"TUNORA_DOWNLOADS_DIR", &StartupOptions::downloadsFolder},
    };
    // Each variable set on its own, with a value of its own; the others are
    // unset or empty, which reads as unset.
    std::vector<std::pair<const char*, QByteArray>> saved;
    for (const auto& c : cases) {
        saved.emplace_back(c.variable, qgetenv(c.variable));
        qunsetenv(c.variable);
    }
    for (const auto& c : cases) {
        const QString value = u"http://127.0.0.1:9/"_s + QString::fromLatin1(c.variable);
        qputenv(c.variable, value.toUtf8());
        const StartupOptions options = StartupOptions::fromEnvironment();
        qputenv(c.variable, QByteArray());
        for (const auto& other : cases) {
            const std::optional<QString> expected = other.option == c.option ? std::optional(value) : std::nullopt;
            EXPECT_EQ(options.*other.option, expected) << c.variable << " set, " << other.variable << " read";
        }
    }
    for (const auto& [variable, value] : saved) {
        if (value.isNull()) {
            qunsetenv(variable);
        } else {
            qputenv(variable, value);
        }
    }
}

TEST(Startup, TheRunsAddressesReplaceTheBuildsForTheServicesMadeLater) {
    const services::ServiceAddresses build = services::ServiceAddresses::fromBuild();
    const services::ServiceAddresses unchanged = serviceAddressesOf(StartupOptions());
    EXPECT_EQ(unchanged.charts.spotifyChartsHost, build.charts.spotifyChartsHost);
    EXPECT_EQ(unchanged.charts.chartPagesHost, build.charts.chartPagesHost);
    EXPECT_EQ(unchanged.catalogue.baseUrl, build.catalogue.baseUrl);
    EXPECT_EQ(unchanged.catalogue.tokenUrl, build.catalogue.tokenUrl);
    EXPECT_EQ(unchanged.releaseFeed, build.releaseFeed);

    StartupOptions options;
    options.chartsHost = u"http://127.0.0.1:9/charts-data"_s;
    options.chartPagesHost = u"http://127.0.0.1:9/chart-pages"_s;
    options.releaseFeed = u"http://127.0.0.1:9/releases.json"_s;
    options.catalogueApiBase = u"http://127.0.0.1:9/catalogue"_s;
    options.catalogueTokenUrl = u"http://127.0.0.1:9/token"_s;
    const services::ServiceAddresses run = serviceAddressesOf(options);
    EXPECT_EQ(run.charts.spotifyChartsHost, u"http://127.0.0.1:9/charts-data"_s);
    EXPECT_EQ(run.charts.chartPagesHost, u"http://127.0.0.1:9/chart-pages"_s);
    EXPECT_EQ(run.releaseFeed, QUrl(u"http://127.0.0.1:9/releases.json"_s));
    EXPECT_EQ(run.catalogue.baseUrl, QUrl(u"http://127.0.0.1:9/catalogue/v1"_s));
    EXPECT_EQ(run.catalogue.tokenUrl, QUrl(u"http://127.0.0.1:9/token"_s));
    // The credentials stay the build's.
    EXPECT_EQ(run.catalogue.clientId, build.catalogue.clientId);
}

TEST(Startup, AGraphicsDeviceIsADriNodeOrNvidiasControlDevice) {
    const struct {
        QStringList files;
        bool device;
    } cases[] = {
        {{}, false},
        {{u"dri/by-path/pci-0000:00:02.0-card"_s}, false},
        {{u"null"_s, u"nvidia-modeset"_s}, false},
        {{u"dri/card0"_s}, true},
        {{u"dri/renderD128"_s}, true},
        {{u"nvidiactl"_s}, true},
    };
    for (const auto& c : cases) {
        test::TempDir devices;
        for (const QString& file : c.files) {
            QDir().mkpath(QFileInfo(devices.file(file)).path());
            test::writeFile(devices.file(file), "");
        }
        EXPECT_EQ(hasGraphicsDevice(devices.path()), c.device) << c.files.join(u", "_s).toStdString();
    }
}

// Counts the update requests that reach the window past the pacer (a
// filter installed later runs first).
class RequestCount final : public QObject {
  public:
    int requests = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            ++requests;
        }
        return false;
    }
};

constexpr qint64 kMs = 1'000'000;
constexpr qint64 kInterval = 16'667'000;

TEST(FramePacer, ARequestPassesOnceItsIntervalHasRunAndWaitsBefore) {
    // A frame drawn at 100 ms; the next request at each time.
    const struct {
        qint64 at;
        bool passes;
    } cases[] = {
        {100 * kMs + 1 * kMs, false},
        {100 * kMs + 8 * kMs, false},
        // Within the slack of its time (as a 16 ms animation tick is).
        {100 * kMs + 16 * kMs, true},
        {100 * kMs + kInterval, true},
        {100 * kMs + 40 * kMs, true},
        // A clock that went back.
        {50 * kMs, true},
    };
    for (const auto& c : cases) {
        QWindow window;
        RequestCount count;
        window.installEventFilter(&count);
        qint64 now = 100 * kMs;
        FramePacer pacer(&window, kInterval, [&now] { return now; });
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
        ASSERT_EQ(count.requests, 1);
        now = c.at;
        QCoreApplication::sendEvent(&window, &request);
        EXPECT_EQ(count.requests, c.passes ? 2 : 1) << c.at;
        EXPECT_EQ(pacer.holding(), !c.passes) << c.at;
    }
}

TEST(FramePacer, TheRequestsHeldMeanwhileBecomeOneFrameAtItsTime) {
    QWindow window;
    RequestCount count;
    window.installEventFilter(&count);
    qint64 now = 0;
    FramePacer pacer(&window, kInterval, [&now] { return now; });
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    for (const qint64 at : {2 * kMs, 6 * kMs, 11 * kMs}) {
        now = at;
        QCoreApplication::sendEvent(&window, &request);
    }
    EXPECT_EQ(count.requests, 1);
    EXPECT_TRUE(pacer.holding());
    now = kInterval;
    pacer.release();
    EXPECT_EQ(count.requests, 2);
    EXPECT_FALSE(pacer.holding());
    // The frame just drawn starts the next interval.
    now = kInterval + 3 * kMs;
    QCoreApplication::sendEvent(&window, &request);
    EXPECT_EQ(count.requests, 2);
    EXPECT_TRUE(pacer.holding());
    // Other events are not the pacer's.
    QEvent expose(QEvent::Expose);
    QCoreApplication::sendEvent(&window, &expose);
    EXPECT_TRUE(pacer.holding());
}

TEST(FramePacer, AHeldRequestIsDeliveredByTheLoopAtItsTime) {
    QWindow window;
    RequestCount count;
    window.installEventFilter(&count);
    // Long enough that the two requests below fall within it.
    FramePacer pacer(&window, 100 * kMs);
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    QCoreApplication::sendEvent(&window, &request);
    ASSERT_EQ(count.requests, 1);
    ASSERT_TRUE(pacer.holding());
    EXPECT_TRUE(test::runUntil([&] { return count.requests == 2; }));
    EXPECT_FALSE(pacer.holding());
}

}  // namespace
}  // namespace tunora::app
