// The now-playing page's running costs, through the real program and its
// window at 1280 by 800, playing a generated song through libmpv's null
// output in real time, against a loopback lyrics service whose answer has
// 500 synced lines (one every half second of the song):
//
//   time to show   from the lyrics service's answer to the first frame that
//                  shows the 500 lines
//   paused         the process's processor time over 30 s with the page
//                  open and the song paused (aim < 1 % of a core)
//   playing        the same while the song plays and the lines follow it
//                  (aim < 10 %), with the frames drawn meanwhile: the gap
//                  between frames and the time from a frame's synchronising
//                  to its swap; and, to tell the background's share, a
//                  third as long with the background hidden, then with
//                  the window minimised and hidden (aim < 3 %)
//   a real song    the same again for a second song whose lines begin when
//                  those of a recorded answer do (47 lines, 1.3 to 9.2 s
//                  apart), from just before its first line
//
// Each figure comes with the threads that used the time (by name), the
// animations left running and whether the background's step timer runs.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_nowplaying [SECONDS, default 30]
//
// The scene graph is the program's choice (software without a GPU);
// QSG_RHI_BACKEND=opengl asks for OpenGL.
#include "playback_rig.h"

#include "app/player/gradient_background.h"
#include "app/views/item_actions.h"
#include "platform/audio/audio_player_interface.h"
#include "platform/json/json.h"
#include "services/media_player/media_player.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSet>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLines = 500;
constexpr double kLineSeconds = 0.5;
constexpr double kSongSeconds = kLines * kLineSeconds + 20;

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds per thread name, from /proc/self/task/*/stat.
std::map<QString, double> threadSeconds() {
    std::map<QString, double> seconds;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + u"/stat"_s));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open) {
            continue;
        }
        // After the name: state, then fields 4 to 13, then utime and stime.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13) {
            continue;
        }
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        seconds[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return seconds;
}

// The frames drawn: when each began synchronising and when it was swapped.
// The signals may come from the render thread.
class FrameLog {
  public:
    explicit FrameLog(QQuickWindow* window) {
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [this] {
                const std::lock_guard lock(mutex_);
                begun_ = bench::Clock::now();
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const std::lock_guard lock(mutex_);
                const auto now = bench::Clock::now();
                frames_.push_back({begun_.value_or(now), now});
                begun_.reset();
            },
            Qt::DirectConnection);
    }
    struct Frame {
        bench::Clock::time_point begun, swapped;
    };
    std::vector<Frame> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(frames_, {});
    }
    std::size_t count() {
        const std::lock_guard lock(mutex_);
        return frames_.size();
    }

  private:
    std::mutex mutex_;
    std::optional<bench::Clock::time_point> begun_;
    std::vector<Frame> frames_;
};

struct Spread {
    double median = -1, p95 = -1, max = -1;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 95 / 100], values.back()};
}

// When the lines of a real song's synced lyrics begin, in hundredths of a
// second (a recorded answer of the lyrics service: 47 lines over 3 min 26 s,
// 1.3 to 9.2 s apart, 3.2 s apart in the median).
constexpr int kRecordedLineCentis[] = {
    1712,  2041,  2960,  3282,  4137,  4462,  4972,  5112,  5394,  5702,  6015,  6310,
    6454,  6842,  7322,  7649,  8567,  8907,  9755,  10070, 10582, 10714, 11017, 11320,
    11628, 11927, 12069, 12447, 12877, 13175, 13495, 13815, 14124, 14379, 14894, 15739,
    16059, 16980, 17304, 17810, 18170, 18484, 18789, 19099, 19395, 20031, 20572};

std::vector<int> evenLineCentis() {
    std::vector<int> centis;
    for (int i = 0; i < kLines; ++i) {
        centis.push_back(int(i * kLineSeconds * 100));
    }
    return centis;
}

// The lyrics service's answer: the song's record with its synced lines.
QByteArray lyricsRecord(const Map& song, const std::vector<int>& lineCentis) {
    const QString title = song.value(u"title"_s).toText();
    const QString artist = song.value(u"artists"_s)[0][u"name"_s].toText();
    QStringList lrc;
    for (std::size_t i = 0; i < lineCentis.size(); ++i) {
        const int centis = lineCentis[i];
        lrc << u"[%1:%2.%3] Line %4 of the song, long enough to wrap where the column is narrow"_s
                   .arg(centis / 6000, 2, 10, QChar(u'0'))
                   .arg(centis / 100 % 60, 2, 10, QChar(u'0'))
                   .arg(centis % 100, 2, 10, QChar(u'0'))
                   .arg(i);
    }
    return writeJson(Value(Map{{u"id"_s, 1},
                               {u"trackName"_s, title},
                               {u"artistName"_s, artist},
                               {u"albumName"_s, u"Bench"_s},
                               {u"duration"_s, int(kSongSeconds)},
                               {u"plainLyrics"_s, u"plain"_s},
                               {u"syncedLyrics"_s, lrc.join(u'\n')}}));
}

void printThreads(const std::map<QString, double>& before, const std::map<QString, double>& after,
                  double wall) {
    std::vector<std::pair<double, QString>> used;
    for (const auto& [name, seconds] : after) {
        const auto was = before.find(name);
        const double delta = seconds - (was == before.end() ? 0 : was->second);
        if (delta > 0) {
            used.emplace_back(delta, name);
        }
    }
    std::sort(used.rbegin(), used.rend());
    std::printf("    by thread:");
    for (std::size_t i = 0; i < std::min<std::size_t>(used.size(), 6); ++i) {
        std::printf(" %s %.2f %%%s", qPrintable(used[i].second), 100 * used[i].first / wall,
                    i + 1 < std::min<std::size_t>(used.size(), 6) ? "," : "");
    }
    std::printf("\n");
}

// The animations that run in the window (each ticks the loop every frame,
// drawn or not), by type and the nearest named item above them.
QStringList runningAnimations(QQuickItem* root) {
    QStringList running;
    QSet<QObject*> seen;
    std::function<void(QObject*, const QString&)> visit = [&](QObject* object,
                                                              const QString& above) {
        if (object == nullptr || seen.contains(object)) {
            return;
        }
        seen.insert(object);
        const QString name = object->objectName().isEmpty() ? above : object->objectName();
        const QString type = QString::fromUtf8(object->metaObject()->className());
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool() &&
            !object->property("paused").toBool()) {
            running << type + u" in "_s + name;
        }
        for (QObject* child : object->children()) {
            visit(child, name);
        }
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            for (QQuickItem* child : item->childItems()) {
                visit(child, name);
            }
        }
    };
    visit(root, u"?"_s);
    return running;
}

// The process's processor time over `seconds` of the loop, as a share of
// one core.
void measureCpu(const char* what, double seconds, double aimPercent, FrameLog& frames,
                QQuickItem* root, QQuickItem* lines) {
    (void)frames.take();
    int moves = 0;
    int last = lines != nullptr ? lines->property("current").toInt() : 0;
    const auto threadsBefore = threadSeconds();
    const double cpuBefore = processSeconds();
    // A plain event loop: the test kit's runUntil polls without sleeping,
    // which would be the figure.
    QEventLoop loop;
    QTimer lineWatch;
    lineWatch.setInterval(50);
    QObject::connect(&lineWatch, &QTimer::timeout, &loop, [&] {
        if (lines != nullptr && lines->property("current").toInt() != last) {
            last = lines->property("current").toInt();
            ++moves;
        }
    });
    lineWatch.start();
    QTimer::singleShot(std::chrono::milliseconds(int(seconds * 1000)), &loop, &QEventLoop::quit);
    const auto start = bench::Clock::now();
    loop.exec();
    lineWatch.stop();
    const double wall = bench::millisBetween(start, bench::Clock::now()) / 1000;
    const double cpu = processSeconds() - cpuBefore;
    const auto threadsAfter = threadSeconds();
    const std::vector<FrameLog::Frame> drawn = frames.take();
    std::vector<double> gaps;
    std::vector<double> work;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        work.push_back(bench::millisBetween(drawn[i].begun, drawn[i].swapped));
        if (i > 0) {
            gaps.push_back(bench::millisBetween(drawn[i - 1].swapped, drawn[i].swapped));
        }
    }
    std::printf("%s: %.2f %% of a core over %.1f s (aim < %g %%)\n", what, 100 * cpu / wall, wall,
                aimPercent);
    const QStringList animations = runningAnimations(root);
    std::printf("    animations running at the end: %lld%s%s\n", (long long)animations.size(),
                animations.isEmpty() ? "" : ": ", qPrintable(animations.join(u", "_s)));
    if (QQuickItem* background = e2e::findItem(root, u"nowPlayingBackground"_s)) {
        std::printf("    background's step timer (%d ms) running at the end: %s\n",
                    app::GradientBackground::kStep,
                    background->property("stepping").toBool() ? "yes" : "no");
    }
    printThreads(threadsBefore, threadsAfter, wall);
    const Spread gap = spreadOf(gaps);
    const Spread made = spreadOf(work);
    std::printf(
        "    frames drawn %zu (%.1f a second); between frames median %.1f, 95th %.1f, max %.1f ms; "
        "synchronise to swap median %.1f, 95th %.1f, max %.1f ms\n",
        drawn.size(), double(drawn.size()) / wall, gap.median, gap.p95, gap.max, made.median,
        made.p95, made.max);
    if (lines != nullptr) {
        std::printf("    current line moved %d times\n", moves);
    }
}

// The synced lyrics list once it holds `count` lines; null when it does not
// within 20 s.
QQuickItem* shownLines(QQuickItem* root, int count) {
    QQuickItem* lines = nullptr;
    const bool shown = test::runUntil(
        [&] {
            lines = e2e::findItem(root, u"syncedLyrics"_s);
            return lines != nullptr && lines->property("count").toInt() == count;
        },
        std::chrono::seconds(20));
    return shown ? lines : nullptr;
}

const char* sceneGraphName(QQuickWindow* window) {
    switch (window->rendererInterface()->graphicsApi()) {
        case QSGRendererInterface::Software: return "software";
        case QSGRendererInterface::OpenGL: return "OpenGL";
        default: return "other";
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QByteArray(argv[1]).toDouble()) : 30.0;

    test::FakeHttpServer lyricsService;
    std::optional<bench::Clock::time_point> answered;
    QByteArray answer;
    const auto serve = [&](bool many) {
        return test::FakeRoute{
            .handler = [&answered, &answer, many](const HttpServerRequest&,
                                                  HttpResponder& responder) -> Task<> {
                HttpHeaders headers;
                headers.add("Content-Type", "application/json");
                answered = bench::Clock::now();
                QByteArray body = answer;
                if (many) {
                    body = "[" + body + "]";
                }
                co_await responder.send(200, std::move(headers), std::move(body));
            }};
    };
    lyricsService.on("GET", u"/api/get"_s, serve(false));
    lyricsService.on("GET", u"/api/search"_s, serve(true));

    bench::PlaybackRig rig(kSongSeconds, [&](app::StartupOptions& options) {
        options.lyricsBase = lyricsService.url(u"/"_s).toString();
        options.untimedAudioOutput = false;
    });
    FrameLog frames(rig.window());
    const QString origin = rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash);
    const Map song = bench::songMap(1, origin);
    answer = lyricsRecord(song, evenLineCentis());

    services::MediaPlayer& player = rig.player();
    app::itemActions().playSong(song);
    if (!test::runUntil([&] { return player.player().position() > Milliseconds(0); }, 20s)) {
        std::fprintf(stderr, "the song does not play\n");
        return 1;
    }
    const auto opened = bench::Clock::now();
    if (!rig.openNowPlaying(song.value(u"title"_s).toText())) {
        std::fprintf(stderr, "the now-playing page does not open\n");
        return 1;
    }
    QQuickItem* lines = shownLines(rig.root(), kLines);
    const std::size_t seen = frames.count();
    test::runUntil([&] { return frames.count() > seen; }, 5s);
    const auto onScreen = bench::Clock::now();
    if (lines == nullptr || !answered) {
        std::fprintf(stderr, "the synced lines do not show\n");
        return 1;
    }
    std::printf("scene graph: %s; window %dx%d\n", sceneGraphName(rig.window()),
                rig.window()->width(), rig.window()->height());
    std::printf(
        "%d synced lines: %.1f ms from the lyrics service's answer to the first frame showing them "
        "(%.1f ms from the click that opened the page)\n",
        kLines, bench::millisBetween(*answered, onScreen), bench::millisBetween(opened, onScreen));

    player.player().pause();
    test::runUntil([] { return false; }, 3s);
    measureCpu("paused, the page open", seconds, 1, frames, rig.root(), nullptr);
    player.player().play();
    test::runUntil([] { return false; }, 3s);
    measureCpu("playing with synced lyrics", seconds, 10, frames, rig.root(), lines);
    // What of it is the background's: the same with the background hidden
    // (its motion holds), which the page never does.
    QQuickItem* background = e2e::findItem(rig.root(), u"nowPlayingBackground"_s);
    if (background != nullptr) {
        background->setVisible(false);
        test::runUntil([] { return false; }, 1s);
        measureCpu("for comparison, playing with the background hidden", seconds / 3, 10, frames,
                   rig.root(), lines);
        background->setVisible(true);
    }
    // Minimised and then hidden, the page still open and the song playing:
    // nothing moves that nobody sees (aim: about nothing but the audio).
    // Without a window manager a minimise is the window's own state only,
    // so the hidden window (unmapped, never exposed) is measured too.
    rig.window()->showMinimized();
    test::runUntil([] { return false; }, 1s);
    measureCpu("playing, the window minimised", seconds / 3, 3, frames, rig.root(), lines);
    rig.window()->hide();
    test::runUntil([] { return false; }, 1s);
    measureCpu("playing, the window hidden", seconds / 3, 3, frames, rig.root(), lines);
    rig.window()->showNormal();
    test::runUntil([&] { return rig.window()->isExposed(); }, 5s);

    // A song whose lines come as a real song's do: the follow glides only
    // when a line begins, not all the time as with a line every half second.
    const Map recorded = bench::songMap(2, origin);
    const std::vector<int> recordedCentis(std::begin(kRecordedLineCentis),
                                          std::end(kRecordedLineCentis));
    answer = lyricsRecord(recorded, recordedCentis);
    app::itemActions().playSong(recorded);
    QQuickItem* recordedLines = shownLines(rig.root(), int(recordedCentis.size()));
    if (recordedLines == nullptr) {
        std::fprintf(stderr, "the recorded song's lines do not show\n");
        return 1;
    }
    // From just before its first line (the song's opening bars have none).
    player.player().seek(Milliseconds(recordedCentis.front() * 10 - 1000));
    test::runUntil([] { return false; }, 1s);
    measureCpu("playing with a real song's synced lyrics (47 lines, from its first)", seconds, 10,
               frames, rig.root(), recordedLines);
    return 0;
}
