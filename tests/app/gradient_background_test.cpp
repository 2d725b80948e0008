// The now-playing page's moving background: the blobs' places, the colour
// expansion, fades that start from what is on screen, and the frame.

#include "app/player/gradient_background.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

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
    const QColor top = frame.pixelColor(96, 54);
    EXPECT_GT(top.red(), 200);
    EXPECT_EQ(top.green(), 0);
    EXPECT_EQ(top.blue(), 0);
    EXPECT_LT(frame.pixelColor(96, 269).red(), top.red());
}

}  // namespace
}  // namespace tunora::app
