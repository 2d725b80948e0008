// The now-playing background's frame cost at 1920 by 1080: painting the
// blobs into the small frame it shows stretched (what the program does)
// against painting them at full size, and whole frames of a 1920 by 1080
// window holding only the background, on the software scene graph and on
// the default one (OpenGL where there is a GPU), rendered and read back.
#include "bench_util.h"

#include "app/player/gradient_background.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstring>

namespace {

using tunora::app::GradientBackground;

double windowFrame(bool software) {
    if (software) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QQuickWindow window;
    window.resize(1920, 1080);
    auto* background = new GradientBackground(window.contentItem());
    background->setSize(QSizeF(1920, 1080));
    window.show();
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
    std::printf("paint, 480x270 frame (shown stretched): %.2f ms\n", small * 1e3);
    std::printf("paint, 1920x1080 frame:                 %.2f ms\n", full * 1e3);
    const double frame = windowFrame(software);
    std::printf("window frame at 1920x1080, %s scene graph, with read-back: %.2f ms\n",
                software ? "software" : "default", frame * 1e3);
    std::printf("(run with \"software\" for the software scene graph)\n");
    return 0;
}
