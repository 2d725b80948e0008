// The now-playing page and the mini player through the real window, on the
// scene graph the program takes on a machine without a graphics device (the
// software one; TUNORA_E2E_SCENE_GRAPH=default keeps Qt's default): the
// cover stays a visible square at every width, the seek bar and the
// transport row keep their direction in a right-to-left language, the
// shuffle button turns the playback service's shuffle mode over, and the
// pages' lists leave room under them for the mini player. No QML warning
// may be logged on the way.
//
// Screenshots of the page at 420, 700 and 1280 wide in English and Urdu are
// written into the folder named by TUNORA_E2E_SCREENSHOTS.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "generated/l10n/accessor_base.h"
#include "services/media_player/media_player.h"

#include <QColor>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSize>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The fake artwork's colour (FakeMusicService::artwork).
bool isArtworkColour(QColor colour) {
    const QColor artwork(0x2e, 0x7d, 0x6b);
    return std::abs(colour.red() - artwork.red()) <= 6 && std::abs(colour.green() - artwork.green()) <= 6 &&
           std::abs(colour.blue() - artwork.blue()) <= 6;
}

class NowPlaying : public EndToEnd {
  protected:
    void SetUp() override {
        chooseSceneGraph();
        EndToEnd::SetUp();
        window_ = startPlaying(program_, options());
        ASSERT_NE(window_, nullptr);
        if (onSoftwareSceneGraph()) {
            ASSERT_EQ(window_->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        }
    }
    void TearDown() override { stopPlaying(program_); }

    QQuickItem* root() const { return window_->contentItem(); }
    QQuickItem* item(const QString& name) const { return findItem(root(), name); }
    // Resizes the window and lets the layout and the pictures settle.
    void resize(int width, int height = 800) { resizeAndSettle(window_, width, height); }
    // A property of the AppTheme singleton, read through a small QML object.
    QVariant themeValue(const char* name) const {
        QQmlEngine* engine = qmlEngine(window_);
        if (engine == nullptr) {
            return {};
        }
        QQmlComponent component(engine);
        component.setData(
            "import Tunora.App\nimport QtQml\nQtObject { property var v: AppTheme." + QByteArray(name) + " }", QUrl());
        const std::unique_ptr<QObject> object(component.create());
        return object != nullptr ? object->property("v") : QVariant();
    }

    void checkMiniPlayerInset();
    void checkShuffle();
    void checkCoverAndDirection();

    QmlWarnings warnings_;
    app::ProgramHandle program_;
    QQuickWindow* window_ = nullptr;
};

// The program starts once per process (its registry is process-wide): the
// one case walks the parts in turn.
TEST_F(NowPlaying, ThePageAndTheMiniPlayerThroughTheWindow) {
    {
        SCOPED_TRACE("the mini player's inset");
        checkMiniPlayerInset();
    }
    ASSERT_TRUE(openNowPlaying(window_));
    {
        SCOPED_TRACE("shuffle");
        checkShuffle();
    }
    {
        SCOPED_TRACE("cover and direction");
        checkCoverAndDirection();
    }
    EXPECT_EQ(warnings_.taken(), QStringList());
}

void NowPlaying::checkCoverAndDirection() {
    auto& player = app::sl().get<services::MediaPlayer>();
    player.player().pause();

    struct Language {
        const char* code;
        const char* name;
    };
    for (const Language language : {Language{"en", "english"}, Language{"ur", "urdu"}}) {
        l10n::applyInterfaceLanguage(QString::fromLatin1(language.code));
        // Two sizes where the crop of the 120-pixel artwork works out a hair
        // outside the picture: a 372 by 490 slot (420 by 822), and a square
        // of 275 (420 by 607).
        for (const QSize size :
             {QSize(420, 800), QSize(420, 822), QSize(420, 607), QSize(700, 800), QSize(1280, 800)}) {
            const int width = size.width();
            SCOPED_TRACE(std::string(language.name) + " at " + std::to_string(width) + "x" +
                         std::to_string(size.height()));
            resize(width, size.height());
            QString shot = u"e2e-now-playing-%1-%2"_s.arg(QString::fromLatin1(language.name)).arg(width);
            if (size.height() != 800) {
                shot += u"x"_s + QString::number(size.height());
            }
            screenshot(window_, sceneGraphShot(shot));

            // The cover: square, inside the window, and painted.
            QQuickItem* artwork = nullptr;
            ASSERT_TRUE(test::runUntil([&] { return (artwork = item(u"nowPlayingArtwork"_s)) != nullptr; }, 5s));
            const QRectF cover = sceneRectOf(artwork);
            EXPECT_GT(cover.width(), 40);
            EXPECT_DOUBLE_EQ(cover.width(), cover.height());
            EXPECT_TRUE(QRectF(0, 0, window_->width(), window_->height()).contains(cover))
                << cover.x() << "," << cover.y() << " " << cover.width() << "x" << cover.height();
            EXPECT_TRUE(test::runUntil(
                [&] {
                    const QImage image = window_->grabWindow();
                    const QPoint centre = cover.center().toPoint();
                    return image.rect().contains(centre) && isArtworkColour(image.pixelColor(centre)) &&
                           isArtworkColour(image.pixelColor(
                               (cover.topLeft() + QPointF(cover.width() * 0.2, cover.height() * 0.2)).toPoint()));
                },
                5s))
                << "the cover is not painted";

            // The transport row reads shuffle, previous, play, next, loop
            // from left to right in every language.
            double lastX = -1;
            for (const QString& name :
                 {u"shuffleButton"_s, u"previousButton"_s, u"playPauseButton"_s, u"nextButton"_s, u"loopButton"_s}) {
                const QQuickItem* button = item(name);
                ASSERT_NE(button, nullptr) << name.toStdString();
                const double x = sceneRectOf(button).center().x();
                EXPECT_GT(x, lastX) << name.toStdString() << " is out of order";
                lastX = x;
            }

            // The time labels sit apart, the position on the left.
            const QQuickItem* position = item(u"seekBarPosition"_s);
            const QQuickItem* total = item(u"seekBarTotal"_s);
            ASSERT_NE(position, nullptr);
            ASSERT_NE(total, nullptr);
            const QRectF positionRect = sceneRectOf(position);
            const QRectF totalRect = sceneRectOf(total);
            EXPECT_FALSE(positionRect.intersects(totalRect)) << "the time labels overlap";
            EXPECT_LT(positionRect.right(), totalRect.left());
        }

        // The seek bar's knob moves right as the position grows, with the
        // filled track's end.
        QQuickItem* seekBar = item(u"seekBar"_s);
        ASSERT_NE(seekBar, nullptr);
        ASSERT_TRUE(test::runUntil([&] { return seekBar->property("to").toDouble() > 60000; }));
        auto* handle = seekBar->property("handle").value<QQuickItem*>();
        ASSERT_NE(handle, nullptr);
        std::vector<double> knobs;
        for (const double at : {20000.0, 90000.0}) {
            player.player().seek(Milliseconds(static_cast<qint64>(at)));
            EXPECT_TRUE(
                test::runUntil([&] { return std::abs(seekBar->property("value").toDouble() - at) < 3000; }, 10s))
                << "the seek bar shows " << seekBar->property("value").toDouble() << ", not " << at;
            test::runUntil([] { return false; }, 200ms);
            const double fraction = seekBar->property("position").toDouble();
            const double left = seekBar->property("leftPadding").toDouble();
            const double available = seekBar->property("availableWidth").toDouble();
            EXPECT_NEAR(handle->x(), left + fraction * (available - handle->width()), 1.5)
                << language.name << ": the knob is not where the position is";
            knobs.push_back(handle->x());
        }
        EXPECT_LT(knobs[0], knobs[1]) << language.name << ": the knob runs backwards";
    }
}

// The shuffle button turns the service's shuffle mode over and shows it as
// the loop button shows its mode: white while on, dimmed while off.
void NowPlaying::checkShuffle() {
    auto& player = app::sl().get<services::MediaPlayer>();
    QQuickItem* shuffle = item(u"shuffleButton"_s);
    ASSERT_NE(shuffle, nullptr);
    ASSERT_FALSE(player.shuffleModeEnabled());
    const QColor dimmed = shuffle->property("color").value<QColor>();
    EXPECT_FALSE(shuffle->property("checked").toBool());

    click(window_, shuffle);
    ASSERT_TRUE(test::runUntil([&] { return player.shuffleModeEnabled(); }, 5s)) << "shuffle stays off";
    EXPECT_TRUE(test::runUntil([&] { return shuffle->property("checked").toBool(); }, 2s));
    EXPECT_EQ(shuffle->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_NE(dimmed, QColor(Qt::white));
    screenshot(window_, sceneGraphShot(u"e2e-now-playing-shuffle-on"_s));

    click(window_, shuffle);
    ASSERT_TRUE(test::runUntil([&] { return !player.shuffleModeEnabled(); }, 5s)) << "shuffle stays on";
    EXPECT_TRUE(test::runUntil([&] { return !shuffle->property("checked").toBool(); }, 2s));
    EXPECT_EQ(shuffle->property("color").value<QColor>(), dimmed);
}

// While the mini player shows, the shell tells the pages' lists how much of
// their bottom it covers: the bar's whole height over the pages.
void NowPlaying::checkMiniPlayerInset() {
    for (const int width : {1280, 420}) {
        SCOPED_TRACE(width);
        resize(width);
        QQuickItem* bar = item(u"miniPlayer"_s);
        QQuickItem* pages = item(u"pageView"_s);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(pages, nullptr);
        ASSERT_GT(bar->height(), 0);
        const double inset = themeValue("miniPlayerInset").toDouble();
        EXPECT_EQ(inset, bar->height());
        // Nothing of the bar lies above the inset at the pages' bottom.
        EXPECT_GE(sceneRectOf(bar).top(), sceneRectOf(pages).bottom() - inset - 0.5);
        EXPECT_LE(sceneRectOf(bar).bottom(), sceneRectOf(pages).bottom() + 0.5);

        // In a window so low that the bar would cover the results' last row,
        // the results scrolled to their end show it above the bar.
        resize(width, 260);
        QQuickItem* results = item(u"searchResults"_s);
        ASSERT_NE(results, nullptr);
        const double end = results->property("contentHeight").toDouble() +
                           results->property("bottomMargin").toDouble() - results->height();
        results->setProperty("contentY", results->property("originY").toDouble() + std::max(0.0, end));
        test::runUntil([] { return false; }, 200ms);
        QQuickItem* lastRow = nullptr;
        findItem(results, u"songTile"_s, [&](QQuickItem* row) {
            if (lastRow == nullptr || sceneRectOf(row).bottom() > sceneRectOf(lastRow).bottom()) {
                lastRow = row;
            }
            return false;
        });
        ASSERT_NE(lastRow, nullptr);
        EXPECT_LE(sceneRectOf(lastRow).bottom(), sceneRectOf(bar).top() + 0.5) << "the bar covers the last row";
        screenshot(window_, u"e2e-mini-player-inset-%1"_s.arg(width));
    }
    resize(1280);
}

}  // namespace
}  // namespace tunora::e2e
