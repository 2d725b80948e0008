/*
 * Runs the whole program in this process over a seeded temporary store and a loopback service,
 * then times what its window draws. A rig is seeded first and started next; only then does it have
 * a window for the frame functions to work on. Those count or time the window's frameSwapped
 * signal while they drive the event loop themselves, and they hand back plain lists of
 * milliseconds that FrameTimes sorts, splits and sums up for printing. A stepped flick sets the
 * list's position frame by frame, while an animated one lets the list move and only watches.
 */
#include "page_rig.h"

#include "app/startup/scene_graph.h"
#include "larder/larder.h"
#include "tunora/build_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::bench {

namespace {

constexpr double kFrameMillis = 1000.0 / 60;

// Runs the loop until `until`, handling whatever arrives meanwhile.
void runUntilTime(Clock::time_point until) {
    // The cast drops fractions, so with less than a millisecond left this handles pending events
    // once and returns. A deadline already past takes the same way, so a late frame still lets
    // events through.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Deletes what was deleted later since: the loops the figures run in lie
// inside the application's, where Qt keeps such objects until the outer loop
// is back, while the program's own frames run in that loop and let them go
// right after the frame.
void letGoOfDeleted() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The largest contentY of the list as it is now laid out: the end of the
// scroll (a list's estimate of its height changes as it builds delegates).
double scrollEnd(const QQuickItem* view) {
    // originY counts because a list can move its origin as it lays out: origin -200, content 5000,
    // margin 80 and height 700 put the end at 4180.
    return view->property("originY").toDouble() + view->property("contentHeight").toDouble() +
           view->property("bottomMargin").toDouble() - view->height();
}

}  // namespace

PageRig::PageRig() = default;

// The program goes first, while the service it talks to and the folder it writes in still exist.
PageRig::~PageRig() { program_.reset(); }

void PageRig::seed(const std::map<QString, larder::BoxEntries>& boxes) const {
    test::run(larder::LarderX::initInAppDirectory(QDir(dataFolder()).filePath(u"database"_s)));
    // A copy, since the entries are moved out of it below and the caller's map is const.
    std::map<QString, larder::BoxEntries> all = boxes;
    all[u"SETTINGS"_s].emplace_back(u"has_seen_support_dialog"_s, Value(true));
    for (auto& [name, entries] : all) {
        const std::shared_ptr<larder::Box> box = test::run(larder::Larder().openBox(name));
        test::run(box->putAll(std::move(entries)), 60s);
        // Closed here so that no box is still held open by the seeding when the program starts on
        // the same folder.
        test::run(box->close(), 60s);
    }
}

void PageRig::start(const std::function<void(app::StartupOptions&)>& configure,
                    const std::function<void(QQuickWindow*)>& watch) {
    // The origin has no trailing slash, so the paths appended below get exactly one.
    const QString musicOrigin = origin();
    app::StartupOptions options;
    options.dataFolder = dataFolder();
    options.downloadsFolder = home.file(u"downloads"_s);
    options.musicOrigin = musicOrigin;
    options.videoOrigin = musicOrigin;
    // The charts' hosts on the music fake, which refuses their pages but has
    // the default chart icon; nothing else leaves the loopback either.
    options.chartsHost = musicOrigin + u"/catalogue-charts"_s;
    options.chartPagesHost = musicOrigin + u"/chart-pages"_s;
    // Port 9 on the loopback normally has no listener, so these requests fail at once instead of
    // waiting for an answer.
    options.lyricsBase = u"http://127.0.0.1:9/"_s;
    options.releaseFeed = u"http://127.0.0.1:9/releases"_s;
    options.catalogueApiBase = u"http://127.0.0.1:9/catalogue"_s;
    options.catalogueTokenUrl = u"http://127.0.0.1:9/catalogue-token"_s;
    options.audioOutput = u"null"_s;
    options.fontFolder = QString::fromUtf8(build::kFontFolder);
    // Called after the defaults are set, so a benchmark can override any of them.
    if (configure) {
        configure(options);
    }
    program_ = test::run(app::startProgram(options), 60s);
    window_ = app::programWindow(*program_);
    if (window_ == nullptr) {
        throw std::runtime_error("the program has no window");
    }
    if (watch) {
        watch(window_);
    }
    window_->resize(1280, 800);
    // Frames are drawn only for an exposed window; without this wait the first figures could
    // include the time the window took to appear.
    if (!QTest::qWaitForWindowExposed(window_)) {
        throw std::runtime_error("the window was not shown");
    }
}

// Valid only after start(), as window_ is null until then.
QQuickItem* PageRig::root() const { return window_->contentItem(); }

QString PageRig::origin() const {
    return music.server.baseUrl().toString(QUrl::StripTrailingSlash);
}

int runInEventLoop(const std::function<void()>& body) {
    // The zero timer fires once exec() is running. Capturing body by reference holds because
    // exec() blocks this function until the exit below.
    QTimer::singleShot(0, [&body] {
        body();
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

std::optional<Clock::time_point> firstFrameShowing(QQuickWindow* window,
                                                   const std::function<bool()>& shows,
                                                   std::chrono::milliseconds limit) {
    std::optional<Clock::time_point> shown;
    // Declared after the result it guards, so it is destroyed first and cuts the connection before
    // the captured locals go.
    QObject context;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context,
        [&] {
            // Read before shows() runs, so that the time the check itself takes is not added to
            // the frame's.
            const auto now = Clock::now();
            if (!shown && shows()) {
                shown = now;
            }
        },
        Qt::DirectConnection);
    // Asks for a frame even when the window is idle; a page that is already complete might
    // otherwise never swap again, and the wait would run to its limit.
    window->update();
    test::runUntil([&] { return shown.has_value(); }, limit);
    return shown;
}

double FrameTimes::longest() const {
    return millis.empty() ? 0 : *std::max_element(millis.begin(), millis.end());
}

double FrameTimes::percentile(double share) const {
    if (millis.empty()) {
        return 0;
    }
    std::vector<double> sorted = millis;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank, without interpolation: for 250 frames and a share of 0.99, 247.5 rounds up to
    // 248, which is index 247.
    const auto at = std::size_t(std::ceil(share * double(sorted.size()))) - 1;
    return sorted[std::min(at, sorted.size() - 1)];
}

FrameTimes FrameTimes::making(bool delegates) const {
    FrameTimes some;
    // Stops at the shorter list, so gaps from an animated flick, which carry no delegate counts,
    // give an empty result.
    for (std::size_t i = 0; i < millis.size() && i < made.size(); ++i) {
        if ((made[i] > 0) == delegates) {
            some.millis.push_back(millis[i]);
            some.made.push_back(made[i]);
            if (i < moving.size()) {
                some.moving.push_back(moving[i]);
            }
        }
    }
    return some;
}

int FrameTimes::over(double limit) const {
    return int(std::count_if(millis.begin(), millis.end(), [&](double m) { return m > limit; }));
}

namespace {

// The window's frame pacer let go of while this lives: a stepped flick
// paces its frames itself and times each from its step, which a frame
// held for the screen's next refresh would add to.
class PacerHeldOff {
  public:
    explicit PacerHeldOff(QQuickWindow* window) : window_(window) {
        for (QObject* child : window->children()) {
            // Only the window's direct children are searched. Without a pacer among them pacer_
            // stays null and the destructor does nothing.
            if (auto* pacer = dynamic_cast<app::FramePacer*>(child)) {
                pacer_ = pacer;
                window_->removeEventFilter(pacer);
            }
        }
    }
    ~PacerHeldOff() {
        if (pacer_ != nullptr) {
            window_->installEventFilter(pacer_);
        }
    }
    // A copy would put the filter back when it died, while the original still needed it off.
    PacerHeldOff(const PacerHeldOff&) = delete;
    PacerHeldOff& operator=(const PacerHeldOff&) = delete;

  private:
    QQuickWindow* window_;
    app::FramePacer* pacer_ = nullptr;
};

}  // namespace

FrameTimes steppedFlick(QQuickWindow* window, QQuickItem* view, double pixelsPerSecond,
                        double seconds) {
    const PacerHeldOff unpaced(window);
    FrameTimes times;
    int swapped = 0;
    QObject context;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context, [&] { ++swapped; }, Qt::DirectConnection);
    auto due = Clock::now();
    const QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
    const auto frameAt = [&](double y) {
        // The deadline advances from the previous deadline, not from now, by 16666 microseconds.
        // After a 40 ms frame the next ones are therefore due already and follow without a pause
        // until the pace is caught up.
        due += std::chrono::microseconds(std::int64_t(kFrameMillis * 1000));
        const int before = swapped;
        // Taken before the clock starts, as the comparison below is made after it stops, so
        // neither adds to the frame's time.
        const QList<QQuickItem*> had = content->childItems();
        const auto start = Clock::now();
        view->setProperty("contentY", y);
        times.moving.push_back(millisBetween(start, Clock::now()));
        // The window's update request, handled now: the software scene
        // graph's loop polishes, syncs and renders within this call.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &request);
        // A render loop that does not swap within the call gets up to 2 s to do so, and that wait
        // is part of the frame's time.
        if (swapped == before) {
            test::runUntil([&] { return swapped > before; }, 2s);
        }
        times.millis.push_back(millisBetween(start, Clock::now()));
        const QList<QQuickItem*> has = content->childItems();
        times.made.push_back(int(std::count_if(
            has.begin(), has.end(), [&](QQuickItem* item) { return !had.contains(item); })));
        // Done after the frame is timed and counted, so the deletions burden neither figure.
        letGoOfDeleted();
        runUntilTime(due);
    };
    const double step = pixelsPerSecond / 60;
    // Holds the starting position, which is not itself a timed frame, followed by every position
    // on the way down.
    std::vector<double> down{view->property("contentY").toDouble()};
    // At 6000 px/s for 5 s this is up to 300 steps of 100 px. The end is asked for anew each time
    // because the list's height estimate shifts as delegates are built.
    for (int i = 0; i < int(seconds * 60) && down.back() < scrollEnd(view); ++i) {
        down.push_back(std::min(scrollEnd(view), down.back() + step));
        frameAt(down.back());
    }
    // Skips the lowest position, which is already on screen, and ends where the flick began: 0,
    // 100, 200 going down is followed by 100, 0. A list too short to scroll yields no frames at
    // all.
    for (auto y = down.rbegin() + 1; y != down.rend(); ++y) {
        frameAt(*y);
    }
    return times;
}

FrameTimes animatedFlick(QQuickWindow* window, QQuickItem* view, double pixelsPerSecond) {
    std::vector<Clock::time_point> frames;
    QObject context;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context, [&] { frames.push_back(Clock::now()); },
        Qt::DirectConnection);
    // A negative vertical velocity moves the view towards the end of the list.
    QMetaObject::invokeMethod(view, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -pixelsPerSecond));
    const auto limit = Clock::now() + 30s;
    while (view->property("moving").toBool() && Clock::now() < limit) {
        // Slices shorter than a frame, so released delegates are deleted soon after the frame that
        // dropped them and the end of the movement is noticed promptly.
        runUntilTime(Clock::now() + 4ms);
        letGoOfDeleted();
    }
    FrameTimes gaps;
    // Starts at the second frame, so n frames give n - 1 gaps, and fewer than two give none.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        gaps.millis.push_back(millisBetween(frames[i - 1], frames[i]));
    }
    return gaps;
}

int countItems(QQuickItem* root, const QString& name) {
    int count = 0;
    e2e::findItem(root, name, [&](QQuickItem*) {
        ++count;
        // Refusing each match keeps the search going, so it reaches them all.
        return false;
    });
    return count;
}

void printFlick(const char* what, const FrameTimes& stepped, const FrameTimes& animated) {
    std::printf(
        "  %s, stepped at 60 Hz (%zu frames): longest %.1f ms, 99th percentile %.1f ms, "
        "95th %.1f ms, over 16 ms: %d (aim: none over 16 ms)\n",
        what, stepped.millis.size(), stepped.longest(), stepped.percentile(0.99),
        stepped.percentile(0.95), stepped.over(16));
    for (const bool delegates : {true, false}) {
        const FrameTimes some = stepped.making(delegates);
        // The move times are put in as durations of their own, so the same summary methods work on
        // them.
        FrameTimes moves;
        moves.millis = some.moving;
        std::printf(
            "    the %zu frames that made %s: longest %.1f ms, 95th percentile %.1f ms, "
            "over 16 ms: %d; of them the move alone: longest %.1f ms, 95th percentile %.1f ms\n",
            some.millis.size(), delegates ? "delegates" : "no delegate", some.longest(),
            some.percentile(0.95), some.over(16), moves.longest(), moves.percentile(0.95));
    }
    // 25 ms lies between one refresh interval at 60 Hz (16.7 ms) and two (33.3 ms), so slight
    // jitter is not counted but a skipped frame is.
    std::printf(
        "  %s, its own animation (%zu gaps between frames): longest gap %.1f ms, "
        "99th percentile %.1f ms, gaps over 25 ms (a missed frame): %d\n",
        what, animated.millis.size(), animated.longest(), animated.percentile(0.99),
        animated.over(25));
}

void printMemory(const char* when) {
    std::printf("  resident memory %s: %.1f MiB (heap in use %.1f MiB)\n", when,
                double(residentKiB()) / 1024, double(heapInUseKiB()) / 1024);
}

void measureFlicks(QQuickWindow* window, QQuickItem* list) {
    printMemory("with the page shown");
    const FrameTimes stepped = steppedFlick(window, list, 6000, 5);
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    // The condition never holds, so the loop runs for the full half second and the list settles at
    // the top before the next flick.
    test::runUntil([] { return false; }, 500ms);
    const FrameTimes animated = animatedFlick(window, list, 8000);
    printFlick("flicked at 6000 px/s", stepped, animated);
    printMemory("after the flicks");
}

}  // namespace tunora::bench
