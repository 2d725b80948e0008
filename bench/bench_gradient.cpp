// The now-playing background's frame cost at 1920 by 1080: painting the
// blobs into the small frame it shows stretched (what the program does)
// against painting them at full size, the software scene graph's stretch of
// the small frame to the window, and whole frames of a 1920 by 1080 window
// holding only the background, on the software scene graph and on the
// default one (OpenGL where there is a GPU): rendered and read back, and
// drawn on screen (from a frame's synchronising to its swap, and the gap
// between swapped frames) as each step of the motion moves the blobs, as a
// small bar moves over a background standing still (the frames between
// the motion's steps, e.g. a list scrolling over it), and, for the floor
// of any full-window frame, as a plain rectangle changes colour.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_gradient [software]
#include "bench_util.h"

#include "app/player/gradient_background.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

namespace {

using tunora::app::GradientBackground;

struct Spread {
    double median = -1, p95 = -1;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 95 / 100]};
}

double windowFrame(QQuickWindow& window, GradientBackground* background) {
    double phase = 0;
    const double seconds = tunora::bench::secondsPerRun([&] {
        phase = phase >= 1 ? 0 : phase + 1.0 / 480;
        background->setPhase(phase);
        // grabWindow renders a frame and reads it back, which the screen
        // does not need: the figure is an upper bound of the frame's cost.
        const QImage frame = window.grabWindow();
        if (frame.isNull()) {
            std::abort();
        }
    });
    return seconds;
}

// `frames` frames drawn on screen, each asked for by `change` once the one
// before has been swapped. The signals may come from the render thread.
void screenFrames(const char* what, QQuickWindow& window, int frames,
                  const std::function<void()>& change) {
    std::mutex mutex;
    QElapsedTimer clock;
    clock.start();
    qint64 begun = -1;
    std::vector<qint64> swaps;
    std::vector<double> work;
    std::atomic<int> swapped{0};
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] {
            const std::lock_guard lock(mutex);
            begun = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            const std::lock_guard lock(mutex);
            const qint64 now = clock.nsecsElapsed();
            if (begun >= 0) {
                work.push_back(double(now - begun) / 1e6);
            }
            swaps.push_back(now);
            begun = -1;
            ++swapped;
        },
        Qt::DirectConnection);
    for (int i = 0; i < frames; ++i) {
        const int seen = swapped.load();
        change();
        QElapsedTimer waited;
        waited.start();
        while (swapped.load() == seen && waited.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    QObject::disconnect(&window, nullptr, &window, nullptr);
    const std::lock_guard lock(mutex);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < swaps.size(); ++i) {
        gaps.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    }
    const Spread made = spreadOf(work);
    const Spread gap = spreadOf(gaps);
    std::printf(
        "on screen, %s, %zu frames: synchronise to swap median %.2f ms, 95th %.2f ms; between "
        "swaps "
        "median %.2f ms, 95th %.2f ms\n",
        what, swaps.size(), made.median, made.p95, gap.median, gap.p95);
}

// A filled rectangle.
class Plain : public QQuickItem {
  public:
    explicit Plain(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }
    void setColour(const QColor& colour) {
        colour_ = colour;
        update();
    }

  protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = static_cast<QSGRectangleNode*>(old);
        if (node == nullptr) {
            node = window()->createRectangleNode();
        }
        node->setRect(boundingRect());
        node->setColor(colour_);
        return node;
    }

  private:
    QColor colour_ = Qt::white;
};

const char* apiName(QQuickWindow& window) {
    switch (window.rendererInterface()->graphicsApi()) {
        case QSGRendererInterface::Software: return "software";
        case QSGRendererInterface::OpenGL: return "OpenGL";
        default: return "other";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool software = argc > 1 && std::strcmp(argv[1], "software") == 0;
    QGuiApplication app(argc, argv);
    const GradientBackground::Four colours =
        GradientBackground::expandColors({QColor(0x2e, 0x7d, 0x6b)});
    double t = 0;
    const double small = tunora::bench::secondsPerRun([&] {
        t += 0.001;
        (void)GradientBackground::paintFrame(colours, t);
    });
    const double full = tunora::bench::secondsPerRun([&] {
        t += 0.001;
        (void)GradientBackground::paintFrame(colours, t, QSize(1920, 1080));
    });
    const QImage frame = GradientBackground::paintFrame(colours, 0);
    const double stretch = tunora::bench::secondsPerRun(
        [&] { (void)GradientBackground::stretch(frame, QSize(1920, 1080)); });
    std::printf("paint, %dx%d frame (shown stretched): %.2f ms\n",
                GradientBackground::kFrame.width(), GradientBackground::kFrame.height(),
                small * 1e3);
    std::printf("paint, 1920x1080 frame:                 %.2f ms\n", full * 1e3);
    std::printf("stretch of the frame to 1920x1080 (software scene graph, once a step): %.2f ms\n",
                stretch * 1e3);
    if (software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    auto* background = new GradientBackground(window.contentItem());
    background->setSize(QSizeF(1920, 1080));
    window.show();
    const double stepFrame = windowFrame(window, background);
    std::printf(
        "window frame at 1920x1080, %s scene graph, with read-back: %.2f ms (aim <= 4 ms)\n",
        apiName(window), stepFrame * 1e3);
    double phase = 0;
    screenFrames("a step of the motion each", window, 300, [&] {
        phase = phase >= 1 ? 0 : phase + 1.0 / 200;
        background->setPhase(phase);
    });
    std::printf("    (the motion steps %d times a second: %d ms)\n",
                1000 / GradientBackground::kStep, GradientBackground::kStep);
    auto* bar = new Plain(window.contentItem());
    bar->setSize(QSizeF(400, 60));
    int moved = 0;
    screenFrames("a 400x60 bar moving over it", window, 300,
                 [&] { bar->setPosition(QPointF(760, 100 + (++moved % 800))); });
    delete bar;
    background->setVisible(false);
    auto* plain = new Plain(window.contentItem());
    plain->setSize(QSizeF(1920, 1080));
    int shade = 0;
    screenFrames("floor: a plain window-sized rectangle changing colour", window, 300,
                 [&] { plain->setColour(QColor(0, 0, 40 + (++shade % 100))); });
    std::printf("(run with \"software\" for the software scene graph)\n");
    return 0;
}
