// What the theme follows: the platform's palette in the system mode, and the
// program's face once its files are loaded; the text helpers the views share.
#include "app/theme/break_word.h"
#include "app/theme/theme_state.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPalette>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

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

// The faces that draw `text` in `font`, in the order of their runs.
QStringList facesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(10000);
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (!faces.contains(run.rawFont().familyName())) {
            faces.append(run.rawFont().familyName());
        }
    }
    return faces;
}

// An Urdu word in a face without the Arabic script (as the program's own
// is) is drawn whole by one face that covers it, its heh goal included,
// so that its letters join.
TEST(FontState, UrduIsDrawnWholeByAFaceThatCoversIt) {
    const QString face = u"Noto Sans"_s;
    if (!QFontDatabase::hasFamily(face) || !QFontDatabase::hasFamily(u"Noto Sans Arabic"_s)) {
        GTEST_SKIP() << "fonts-noto-core is not installed";
    }
    preferUrduCoverage(face);
    // A size no other case lays out: fonts already laid out keep the
    // fallbacks they were made with.
    QFont font(face);
    font.setPixelSize(37);
    // "Aahang" with a heh goal (U+06C1), and "Saved" in Urdu.
    for (const QString& word : {u"\u0622\u06c1\u0646\u06af"_s, u"\u0645\u062d\u0641\u0648\u0638"_s}) {
        EXPECT_EQ(facesDrawing(word, font), QStringList{u"Noto Sans Arabic"_s});
    }
    // Latin text keeps its own face.
    EXPECT_EQ(facesDrawing(u"Saved"_s, font), QStringList{face});
    // Asked twice, the face is not listed twice.
    preferUrduCoverage(face);
    const QStringList substitutes = QFont::substitutes(face);
    EXPECT_EQ(std::count_if(
                  substitutes.begin(), substitutes.end(),
                  [](const QString& name) { return name.compare(u"Noto Sans Arabic"_s, Qt::CaseInsensitive) == 0; }),
              1);
    // Out of Urdu, the face is taken out again and the others stay.
    QFont::insertSubstitution(face, u"DejaVu Sans"_s);
    dropUrduCoverage(face);
    EXPECT_FALSE(QFont::substitutes(face).contains(u"Noto Sans Arabic"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(QFont::substitutes(face).contains(u"DejaVu Sans"_s, Qt::CaseInsensitive));
    QFont::removeSubstitutions(face);
}

// A line of facts, with ⁨ ⁩ standing for the isolates, ‏ and ‎ for the
// marks.
QString marked(QString text) {
    return text.replace(u"<"_s, u"\u2068"_s)
        .replace(u">"_s, u"\u2069"_s)
        .replace(u"{R}"_s, u"\u200f"_s)
        .replace(u"{L}"_s, u"\u200e"_s);
}

TEST(IsolateParts, EachPartOfALineOfFactsKeepsItsOwnDirection) {
    const QString arabic = u"\u0639\u0645\u0631\u0648 \u062f\u064a\u0627\u0628"_s;
    const QString urdu = u"\u0622\u06c1\u0646\u06af"_s;
    struct Case {
        const char* name;
        QString text;
        bool rightToLeft;
        QString wanted;
    };
    const Case cases[] = {
        {"latin only, left to right: as it is", u"Artist • Album • 3:45"_s, false, u"Artist • Album • 3:45"_s},
        {"an arabic artist", arabic + u" • Album • 3:45"_s, false,
         marked(u"{L}<"_s + arabic + u"> • <Album> • <3:45>"_s)},
        {"arabic artist and album", arabic + u" • "_s + urdu + u" • 3:45"_s, false,
         marked(u"{L}<"_s + arabic + u"> • <"_s + urdu + u"> • <3:45>"_s)},
        {"a right-to-left layout", u"Artist • Album"_s, true, marked(u"{R}<Artist> • <Album>"_s)},
        {"middle dots between artists", arabic + u" · Two"_s, false, marked(u"{L}<"_s + arabic + u"> · <Two>"_s)},
        {"the spaces of a card's subtitle stay", arabic + u"  •  2019"_s, false,
         marked(u"{L}<"_s + arabic + u">  •  <2019>"_s)},
        {"one part: as it is", arabic, false, arabic},
        {"one part in a right-to-left layout: as it is", u"Album"_s, true, u"Album"_s},
        {"a bullet inside a name is no separator", arabic + u"•x"_s, false, arabic + u"•x"_s},
        {"a bullet at an end is no separator", u" • "_s + arabic, false, u" • "_s + arabic},
        {"empty", QString(), true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isolateParts(c.text, c.rightToLeft), c.wanted);
    }
}

// Laid out, the parts stand in the line's order: the artist first (on the
// left of a left-to-right line), the length last, whatever their scripts.
TEST(IsolateParts, TheLaidOutLineKeepsThePartsInOrder) {
    const QString artist = u"\u0639\u0645\u0631\u0648"_s;
    const QString album = u"\u0622\u06c1\u0646\u06af"_s;
    const QString line = artist + u" • "_s + album + u" • 3:45"_s;
    // The x of the first code unit of `part` in a left-to-right line.
    const auto xOf = [](const QString& text, const QString& part) {
        QTextLayout layout(text);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(10000);
        layout.endLayout();
        const int at = int(text.indexOf(part));
        // The middle of the part's first character, whichever side of it
        // its direction starts from.
        return (first.cursorToX(at) + first.cursorToX(at + 1)) / 2;
    };
    const QString isolated = isolateParts(line, false);
    EXPECT_LT(xOf(isolated, artist), xOf(isolated, album));
    EXPECT_LT(xOf(isolated, album), xOf(isolated, u"3:45"_s));
    // Unisolated, the two names and the length run right to left together.
    EXPECT_GT(xOf(line, artist), xOf(line, u"3:45"_s));
}

}  // namespace
}  // namespace tunora::app
