// Starts the real program as a user does and prints two figures: the time
// from starting the process to its first frame on screen, and its resident
// memory once it has been idle for a while. The program runs against a
// loopback fake of the music service, in a fresh temporary data folder (the
// first round; the later rounds reuse it, as every later start does).
//
//   bench_startup [ROUNDS]      (under xvfb-run, or on a desktop)
//
// The program reports its first frame on the "Startup" category's debug
// level, which QT_LOGGING_RULES turns on here. Aims: under 500 ms and under
// 150 MB.
//
// The rounds run twice: with the scene graph the program chooses (Qt's
// software scene graph on a machine without a graphics device, else the
// platform's), and with OpenGL forced (QSG_RHI_BACKEND=opengl), which without
// a GPU is Mesa's llvmpipe: it compiles its shaders with LLVM at the first
// frame and maps LLVM itself.
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/median.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto kIdle = 5s;

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM").
std::optional<qint64> statusKilobytes(qint64 pid, const QByteArray& field) {
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').front().toLongLong();
        }
    }
    return std::nullopt;
}

struct Round {
    double firstFrameMs = -1;
    double windowOpenMs = -1;
    qint64 idleRssKb = -1;
    qint64 peakRssKb = -1;
};

std::optional<Round> runOnce(const tunora::test::TempDir& home, const QUrl& service,
                             bool forceOpenGl) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"QT_QUICK_BACKEND"_s);
    env.remove(u"QSG_RHI_BACKEND"_s);
    if (forceOpenGl) {
        env.insert(u"QSG_RHI_BACKEND"_s, u"opengl"_s);
    }
    env.insert(u"TUNORA_DATA_DIR"_s, home.file(u"data"_s));
    env.insert(u"TUNORA_DOWNLOADS_DIR"_s, home.file(u"downloads"_s));
    env.insert(u"TUNORA_MUSIC_ORIGIN"_s, service.toString(QUrl::StripTrailingSlash));
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.file(u"config"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.file(u"cache"_s));
    env.insert(u"QT_LOGGING_RULES"_s, u"Startup.debug=true"_s);
    if (env.value(u"DISPLAY"_s).isEmpty() && env.value(u"WAYLAND_DISPLAY"_s).isEmpty()) {
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    QString errors;
    Round round;
    QElapsedTimer clock;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        errors += QString::fromLocal8Bit(process.readAllStandardError());
        if (round.windowOpenMs < 0 && errors.contains(u"The window is open"_s)) {
            round.windowOpenMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        if (round.firstFrameMs < 0 && errors.contains(u"First frame"_s)) {
            round.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    });
    clock.start();
    process.start(QString::fromUtf8(TUNORA_PROGRAM), {});
    const bool framed = tunora::test::runUntil(
        [&] { return round.firstFrameMs >= 0 || process.state() == QProcess::NotRunning; }, 60s);
    if (!framed || round.firstFrameMs < 0) {
        std::fprintf(stderr, "the program showed no frame:\n%s\n", qPrintable(errors));
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    tunora::test::runUntil([&] { return process.state() == QProcess::NotRunning; }, kIdle);
    if (process.state() == QProcess::NotRunning) {
        std::fprintf(stderr, "the program ended:\n%s\n", qPrintable(errors));
        return std::nullopt;
    }
    round.idleRssKb = statusKilobytes(process.processId(), "VmRSS").value_or(-1);
    round.peakRssKb = statusKilobytes(process.processId(), "VmHWM").value_or(-1);
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return round;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;

    tunora::test::FakeHttpServer service;
    service.on(
        "GET", u"/"_s,
        {.body =
             "<html><script>ytcfg.set({\"VISITOR_DATA\": \"QmVuY2hWaXNpdG9y\"});</script></html>"});
    service.onPrefix("POST", u"/youtubei/"_s,
                     {.headers = {{"content-type", "application/json"}}, .body = "{}"});
    std::printf(
        "program: %s\nrounds: %d each (the first with an empty data folder), idle %lld s before "
        "memory\n",
        TUNORA_PROGRAM, rounds, static_cast<long long>(std::chrono::seconds(kIdle).count()));
    for (const bool forceOpenGl : {false, true}) {
        tunora::test::TempDir home;
        std::printf("\n%s\n", forceOpenGl ? "OpenGL forced (QSG_RHI_BACKEND=opengl)"
                                          : "the scene graph the program chooses");
        std::vector<double> warmFrames;
        std::vector<double> rss;
        for (int i = 0; i < rounds; ++i) {
            const std::optional<Round> round = runOnce(home, service.baseUrl(), forceOpenGl);
            if (!round) {
                return 1;
            }
            std::printf(
                "round %d%s: window loaded %.1f ms, first frame %.1f ms, idle RSS %.1f MB (peak "
                "%.1f MB)\n",
                i + 1, i == 0 ? " (first start)" : "", round->windowOpenMs, round->firstFrameMs,
                static_cast<double>(round->idleRssKb) / 1024.0,
                static_cast<double>(round->peakRssKb) / 1024.0);
            if (i > 0 || rounds == 1) {
                warmFrames.push_back(round->firstFrameMs);
            }
            rss.push_back(static_cast<double>(round->idleRssKb) / 1024.0);
        }
        std::printf("start -> first frame: median %.1f ms of the later starts (aim < 500 ms)\n",
                    tunora::test::median(warmFrames));
        std::printf("idle resident memory: median %.1f MB (aim < 150 MB)\n",
                    tunora::test::median(rss));
    }
    return 0;
}
