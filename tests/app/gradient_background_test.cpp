// The now-playing page's moving background: the blobs' places, the colour
// expansion, fades that start from what is on screen, the motion and the
// fade on the item's own clock and step timer, the frame and its stretch.

#include "app/player/gradient_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tunora::app {
namespace {

TEST(GradientBlobs, CircleTheirOrbits) {
    const qreal w = 1000;
    const qreal h = 800;
    const auto start = GradientBackground::blobs(0, w, h);
    EXPECT_NEAR(start[0].centre.x(), 200, 1e-9);
    EXPECT_NEAR(start[0].centre.y(), 320, 1e-9);
    EXPECT_NEAR(start[0].radius, 800, 1e-9);
    EXPECT_NEAR(start[3].centre.x(), 300 - 200 * std::cos(3.0), 1e-9);
    EXPECT_NEAR(start[3].centre.y(), 640 + 120 * std::sin(3.0), 1e-9);
    EXPECT_NEAR(start[3].radius, 600, 1e-9);
    const qreal radii[] = {800, 700, 900, 600};
    const qreal opacities[] = {0.8, 0.7, 0.6, 0.5};
    // Each orbit's middle, from which the start and the half-way point lie
    // opposite.
    const QPointF middles[] = {{200, 160}, {800, 240}, {500, 560}, {300, 640}};
    const auto quarter = GradientBackground::blobs(0.25, w, h);
    const auto half = GradientBackground::blobs(0.5, w, h);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(half[k].centre.x() - middles[k].x(), middles[k].x() - start[k].centre.x(), 1e-9);
        EXPECT_NEAR(half[k].centre.y() - middles[k].y(), middles[k].y() - start[k].centre.y(), 1e-9);
        EXPECT_NE(quarter[k].centre, start[k].centre);
        EXPECT_NEAR(start[k].radius, radii[k], 1e-9);
        EXPECT_NEAR(quarter[k].radius, radii[k], 1e-9);
        EXPECT_DOUBLE_EQ(start[k].opacity, opacities[k]);
    }
    EXPECT_NEAR(quarter[0].centre.x(), 500, 1e-9);
    EXPECT_NEAR(quarter[0].centre.y(), 160, 1e-9);
}

TEST(GradientColours, ExpandToFour) {
    const QColor one = QColor::fromHslF(0.6f, 0.8f, 0.5f);
    const auto single = GradientBackground::expandColors({one});
    EXPECT_EQ(single[0], one);
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_NEAR(single[k].toHsl().lightnessF(), 0.3, 0.01);
        EXPECT_NEAR(single[k].toHsl().hslHueF(), 0.6, 0.01);
    }
    const QList<QColor> six{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    const auto firstFour = GradientBackground::expandColors(six);
    EXPECT_EQ(firstFour,
              (GradientBackground::Four{QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue), QColor(Qt::yellow)}));
    const auto two = GradientBackground::expandColors({Qt::red, Qt::blue});
    EXPECT_EQ(two[0], QColor(Qt::red));
    EXPECT_EQ(two[1], QColor(Qt::blue));
    EXPECT_NEAR(two[2].toHsl().lightnessF(), 0.3, 0.01);
    EXPECT_NEAR(two[3].toHsl().hslHueF(), QColor(Qt::blue).toHsl().hslHueF(), 0.01);
    EXPECT_EQ(GradientBackground::expandColors({}), GradientBackground::defaults());
}

TEST(GradientColours, FadeFromWhatIsOnScreen) {
    GradientBackground background;
    QSignalSpy fades(&background, &GradientBackground::fadeRequested);
    // The first colours fade in from the defaults.
    background.setColors({QColor(Qt::red)});
    ASSERT_EQ(fades.count(), 1);
    EXPECT_EQ(background.fade(), 0);
    EXPECT_EQ(background.shown(), GradientBackground::defaults());

    background.setFade(0.5);
    const GradientBackground::Four halfway = background.shown();
    background.setColors({QColor(Qt::blue)});
    ASSERT_EQ(fades.count(), 2);
    // The new fade starts where the screen was, not at the old target.
    EXPECT_EQ(background.shown(), halfway);
    background.setFade(1);
    EXPECT_EQ(background.shown()[0], QColor(Qt::blue));

    // An equal list, and an empty one, start nothing.
    background.setColors({QColor(Qt::blue)});
    background.setColors({});
    EXPECT_EQ(fades.count(), 2);
    EXPECT_EQ(background.fade(), 1);
}

TEST(GradientFrame, AddsTheBlobsUnderTheVeil) {
    const GradientBackground::Four red{QColor(Qt::red), QColor(Qt::red), QColor(Qt::red), QColor(Qt::red)};
    const QImage frame = GradientBackground::paintFrame(red, 0);
    EXPECT_EQ(frame.size(), GradientBackground::kFrame);
    // Four red blobs added over one another saturate red, and nothing else
    // appears; the bottom is darker than the top under the veil.
    const int w = GradientBackground::kFrame.width();
    const int h = GradientBackground::kFrame.height();
    const QColor top = frame.pixelColor(w / 5, h / 5);
    EXPECT_GT(top.red(), 200);
    EXPECT_EQ(top.green(), 0);
    EXPECT_EQ(top.blue(), 0);
    EXPECT_LT(frame.pixelColor(w / 5, h - 1).red(), top.red());
}

// What the frame must look like, as QPainter paints it: each blob a radial
// gradient from its colour at the blob's opacity to nothing at its radius,
// added over black with clamping, then the veil drawn over all.
QImage paintedByQPainter(const GradientBackground::Four& colours, qreal t, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const auto placed = GradientBackground::blobs(t, size.width(), size.height());
    for (std::size_t k = 0; k < 4; ++k) {
        QColor inner = colours[k];
        inner.setAlphaF(float(placed[k].opacity));
        QColor outer = inner;
        outer.setAlphaF(0);
        QRadialGradient gradient(placed[k].centre, placed[k].radius);
        gradient.setColorAt(0, inner);
        gradient.setColorAt(1, outer);
        painter.setBrush(gradient);
        painter.drawEllipse(placed[k].centre, placed[k].radius, placed[k].radius);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QLinearGradient veil(0, 0, 0, size.height());
    veil.setColorAt(0, QColor(0, 0, 0, 0));
    veil.setColorAt(0.6, QColor::fromRgbF(0, 0, 0, 0.3f));
    veil.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.fillRect(QRect(QPoint(0, 0), size), veil);
    painter.end();
    return image;
}

TEST(GradientFrame, PaintsWhatFourRadialGradientsUnderTheVeilPaint) {
    const GradientBackground::Four white{QColor(Qt::white), QColor(Qt::white), QColor(Qt::white), QColor(Qt::white)};
    const GradientBackground::Four mixed{QColor(0xff, 0x80, 0x00), QColor(0x10, 0xe0, 0x90), QColor(0xfe, 0xfe, 0x02),
                                         QColor(0x40, 0x00, 0xff)};
    struct Case {
        const char* what;
        GradientBackground::Four colours;
        qreal t;
        QSize size;
    };
    const Case cases[] = {
        {"the defaults at the start", GradientBackground::defaults(), 0, GradientBackground::kFrame},
        {"the defaults on their way", GradientBackground::defaults(), 0.3, GradientBackground::kFrame},
        {"white, clamped where blobs meet", white, 0.5, GradientBackground::kFrame},
        {"bright colours, a small frame", mixed, 0.7, {24, 16}},
        {"an uneven frame", mixed, 0.15, {37, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage frame = GradientBackground::paintFrame(c.colours, c.t, c.size);
        const QImage reference = paintedByQPainter(c.colours, c.t, c.size);
        ASSERT_EQ(frame.size(), c.size);
        EXPECT_FALSE(frame.hasAlphaChannel());
        int worst = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb ours = frame.pixel(x, y);
                const QRgb theirs = reference.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(ours) - qRed(theirs)), std::abs(qGreen(ours) - qGreen(theirs)),
                                  std::abs(qBlue(ours) - qBlue(theirs))});
            }
        }
        EXPECT_LE(worst, 2);
    }
    EXPECT_TRUE(GradientBackground::paintFrame(GradientBackground::defaults(), 0, {}).isNull());
}

// The software picture lands only in the region to repaint, each pixel the
// picture's own under the transform, whatever the region's shape.
TEST(GradientFrame, DrawsThePictureWithinTheRegionOnly) {
    QImage picture(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qRgb(x * 4, y * 6, 200));
        }
    }
    const QRgb untouched = qRgb(0x12, 0x34, 0x56);
    struct Case {
        const char* what;
        QPoint offset;
        QRegion region;
    };
    const Case cases[] = {
        {"no region: the whole picture", {0, 0}, QRegion()},
        {"two rectangles", {0, 0}, QRegion(0, 0, 20, 10) + QRegion(30, 15, 25, 20)},
        {"moved, the region partly beside the picture",
         {10, 20},
         QRegion(0, 0, 30, 30) + QRegion(40, 25, 50, 10) + QRegion(60, 50, 40, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage device(100, 80, QImage::Format_RGB32);
        device.fill(untouched);
        QPainter painter(&device);
        GradientBackground::drawPicture(painter, picture, QRectF(0, 0, 60, 40),
                                        QTransform::fromTranslate(c.offset.x(), c.offset.y()), c.region);
        painter.end();
        const QRect placed(c.offset, picture.size());
        const QRegion covered = c.region.isEmpty() ? QRegion(placed) : c.region.intersected(placed);
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                const QRgb expected =
                    covered.contains(QPoint(x, y)) ? picture.pixel(x - c.offset.x(), y - c.offset.y()) : untouched;
                ASSERT_EQ(device.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The steps of a motion run on a clock the test moves: the time counts only
// while the motion runs, a circuit takes `cycle`, and the step timer runs
// only while there is something to advance.
TEST(GradientMotion, FollowsTheTimeItRuns) {
    GradientBackground background;
    qint64 now = 0;
    background.setClock([&] { return now; });
    background.setCycle(8000);
    QSignalSpy repaints(&background, &GradientBackground::phaseChanged);
    enum Act { Start, Stop, Step };
    struct Case {
        const char* what;
        qint64 at;
        Act act;
        qreal phase;
        bool stepping;
    };
    const Case cases[] = {
        {"standing before it starts", 1000, Step, 0, false},
        {"started", 1000, Start, 0, true},
        {"a quarter of the cycle on", 3000, Step, 0.25, true},
        {"stopped: counted up to the stop", 4000, Stop, 0.375, false},
        {"held for long: stands still", 60000, Step, 0.375, false},
        {"started again", 60000, Start, 0.375, true},
        {"past the end of the circuit: from the start again", 65000, Step, 0, true},
        {"on from there", 67000, Step, 0.25, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        now = c.at;
        switch (c.act) {
            case Start: background.setRunning(true); break;
            case Stop: background.setRunning(false); break;
            case Step: background.step(); break;
        }
        EXPECT_NEAR(background.phase(), c.phase, 1e-9);
        EXPECT_EQ(background.stepping(), c.stepping);
    }
    // Each step that moved the blobs asked for one picture.
    EXPECT_EQ(repaints.count(), 4);
}

TEST(GradientMotion, FadesOnTheClockWhileStandingStill) {
    GradientBackground background;
    qint64 now = 0;
    background.setClock([&] { return now; });
    background.setFadeDuration(800);
    EXPECT_FALSE(background.stepping());

    background.setColors({QColor(Qt::red)});
    EXPECT_TRUE(background.stepping()) << "a fade steps while the motion stands";
    now = 400;
    background.step();
    EXPECT_DOUBLE_EQ(background.fade(), 0.5);
    EXPECT_EQ(background.shown(), GradientBackground::mix(GradientBackground::defaults(), background.target(), 0.5));
    EXPECT_DOUBLE_EQ(background.phase(), 0) << "the blobs stand still";
    now = 900;
    background.step();
    EXPECT_DOUBLE_EQ(background.fade(), 1);
    EXPECT_FALSE(background.stepping()) << "the timer outlives the fade";

    // A fade value given from outside ends the fade under way.
    background.setColors({QColor(Qt::blue)});
    ASSERT_TRUE(background.stepping());
    background.setFade(0.25);
    EXPECT_FALSE(background.stepping());
    now = 5000;
    background.step();
    EXPECT_DOUBLE_EQ(background.fade(), 0.25);
}

// Bilinear stretching, pixel centres on pixel centres, the edges held: each
// target pixel against the value of the ramp between the source's two
// pixels at the point it samples.
TEST(GradientFrame, StretchesBilinearly) {
    const auto rampAt = [](int target, int from, int to) {
        const double at = std::clamp((target + 0.5) * from / to - 0.5, 0.0, double(from - 1));
        return 255 * at / (from - 1);
    };
    struct Case {
        const char* what;
        QSize from, to;
    };
    const Case cases[] = {
        {"across, eight times", {2, 1}, {8, 1}},
        {"down, eight times", {1, 2}, {1, 8}},
        {"across, by an uneven ratio", {3, 2}, {7, 5}},
        {"the same size", {4, 3}, {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Red ramps across, green down; blue stays.
        QImage source(c.from, QImage::Format_RGB32);
        for (int y = 0; y < c.from.height(); ++y) {
            for (int x = 0; x < c.from.width(); ++x) {
                const int red = c.from.width() > 1 ? 255 * x / (c.from.width() - 1) : 0;
                const int green = c.from.height() > 1 ? 255 * y / (c.from.height() - 1) : 0;
                source.setPixelColor(x, y, QColor(red, green, 77));
            }
        }
        const QImage stretched = GradientBackground::stretch(source, c.to);
        ASSERT_EQ(stretched.size(), c.to);
        EXPECT_EQ(stretched.format(), QImage::Format_RGB32);
        for (int y = 0; y < c.to.height(); ++y) {
            for (int x = 0; x < c.to.width(); ++x) {
                const QColor pixel = stretched.pixelColor(x, y);
                const double red = c.from.width() > 1 ? rampAt(x, c.from.width(), c.to.width()) : 0;
                const double green = c.from.height() > 1 ? rampAt(y, c.from.height(), c.to.height()) : 0;
                EXPECT_NEAR(pixel.red(), red, 1.5) << x << "," << y;
                EXPECT_NEAR(pixel.green(), green, 1.5) << x << "," << y;
                EXPECT_EQ(pixel.blue(), 77) << x << "," << y;
                EXPECT_EQ(pixel.alpha(), 255);
            }
        }
    }
    EXPECT_TRUE(GradientBackground::stretch(QImage(), {8, 8}).isNull());
    EXPECT_TRUE(
        GradientBackground::stretch(GradientBackground::paintFrame(GradientBackground::defaults(), 0), {}).isNull());
}

// Stretched straight into a window's pixels: within the parts asked for,
// the pixels of the stretched picture where it is placed; elsewhere, and
// beyond the device's edges, nothing written.
TEST(GradientFrame, StretchesIntoTheDeviceWithinThePartsOnly) {
    const QImage frame = GradientBackground::paintFrame(GradientBackground::defaults(), 0.3, {24, 16});
    const QSize size(60, 40);
    const QImage picture = GradientBackground::stretch(frame, size);
    const QRgb untouched = qRgb(1, 2, 3);
    struct Case {
        const char* what;
        QPoint at;
        QRegion parts;  // in the picture's pixels
        QImage::Format format;
    };
    const Case cases[] = {
        {"all of it, at the corner", {0, 0}, QRegion(0, 0, 60, 40), QImage::Format_RGB32},
        {"two parts, moved", {10, 20}, QRegion(0, 0, 20, 10) + QRegion(30, 15, 25, 20), QImage::Format_RGB32},
        {"partly beside the picture and the device",
         {-10, 50},
         QRegion(-5, -5, 30, 30) + QRegion(40, 25, 50, 30),
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage device(100, 80, c.format);
        device.fill(untouched);
        GradientBackground::stretchInto(frame, size, device, c.at, c.parts);
        const QRegion covered =
            c.parts.intersected(QRect(QPoint(0, 0), size)).translated(c.at).intersected(device.rect());
        for (int y = 0; y < device.height(); ++y) {
            for (int x = 0; x < device.width(); ++x) {
                const QRgb expected =
                    covered.contains(QPoint(x, y)) ? picture.pixel(x - c.at.x(), y - c.at.y()) : untouched;
                ASSERT_EQ(device.pixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

// The software scene graph's picture: the small frame stretched to the
// window is the frame's look, opaque.
TEST(GradientFrame, StretchedToAWindowKeepsTheLook) {
    const QImage frame = GradientBackground::paintFrame(GradientBackground::defaults(), 0.3);
    EXPECT_FALSE(frame.hasAlphaChannel());
    const QImage shown = GradientBackground::stretch(frame, {1920, 1080});
    const qreal across = 1920.0 / frame.width();
    const qreal down = 1080.0 / frame.height();
    for (const QPoint at : {QPoint(10, 10), QPoint(120, 60), QPoint(230, 130), QPoint(60, 100)}) {
        SCOPED_TRACE(at.x());
        const QColor small = frame.pixelColor(at);
        const QColor large = shown.pixelColor(int((at.x() + 0.5) * across), int((at.y() + 0.5) * down));
        EXPECT_NEAR(large.red(), small.red(), 3);
        EXPECT_NEAR(large.green(), small.green(), 3);
        EXPECT_NEAR(large.blue(), small.blue(), 3);
    }
}

// The small frame takes the item's aspect ratio with about the pixels of
// kFrame, so that stretched to the item it is scaled by one factor across
// and down: the blobs, circles in the frame, stay circles on screen.
TEST(GradientFrame, TakesTheAreasAspectRatio) {
    const struct {
        const char* name;
        QSizeF area;
    } cases[] = {
        {"16:9", {1280, 720}},
        {"4:3", {1024, 768}},
        {"portrait, the narrow window", {420, 800}},
        {"portrait 9:16", {1080, 1920}},
        {"a short wide strip", {1280, 300}},
    };
    const qreal budget = qreal(GradientBackground::kFrame.width()) * GradientBackground::kFrame.height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize frame = GradientBackground::frameFor(c.area);
        EXPECT_NEAR(qreal(frame.width()) * frame.height(), budget, budget * 0.02);
        const qreal across = c.area.width() / frame.width();
        const qreal down = c.area.height() / frame.height();
        EXPECT_NEAR(down / across, 1.0, 0.01) << frame.width() << "x" << frame.height();
        // Blob 1's radius on screen, across and down.
        const auto placed = GradientBackground::blobs(0, frame.width(), frame.height());
        EXPECT_NEAR(placed[0].radius * down, placed[0].radius * across, placed[0].radius * across * 0.01);
    }
    EXPECT_EQ(GradientBackground::frameFor({1280, 720}), GradientBackground::kFrame);
    EXPECT_EQ(GradientBackground::frameFor({}), GradientBackground::kFrame);
}

}  // namespace
}  // namespace tunora::app
