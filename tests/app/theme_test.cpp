// What the theme follows: the platform's palette in the system mode, and the
// program's face once its files are loaded.
#include "app/theme/theme_state.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

void usePalette(QColor window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    QGuiApplication::setPalette(palette);
}

TEST(ThemeState, TheSystemModeFollowsThePlatformsPalette) {
    ThemeState& theme = ThemeState::instance();
    theme.follow(nullptr);
    usePalette(QColor(0xf0, 0xf0, 0xf0));
    EXPECT_FALSE(theme.dark());
    QSignalSpy changed(&theme, &ThemeState::darkChanged);
    usePalette(QColor(0x20, 0x20, 0x20));
    EXPECT_TRUE(theme.dark());
    usePalette(QColor(0xf0, 0xf0, 0xf0));
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(changed.count(), 2);
}

TEST(FontState, TheFallbackDrawsUntilAFaceIsLoaded) {
    FontState& fonts = FontState::instance();
    QSignalSpy changed(&fonts, &FontState::familyChanged);
    test::TempDir empty;
    fonts.loadFrom(empty.path());
    fonts.loadFrom(empty.file(u"missing"_s));
    EXPECT_EQ(fonts.family(), QGuiApplication::font().family());
    EXPECT_EQ(changed.count(), 0);

    // A face Debian ships, standing in for the fetched one.
    const QString system = u"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s;
    if (!QFile::exists(system)) {
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    }
    test::TempDir folder;
    ASSERT_TRUE(QFile::copy(system, folder.file(u"Face.ttf"_s)));
    test::writeFile(folder.file(u"OFL.txt"_s), "licence");
    fonts.loadFrom(folder.path());
    EXPECT_EQ(fonts.family(), u"Material Icons"_s);
    EXPECT_EQ(changed.count(), 1);
}

}  // namespace
}  // namespace tunora::app
