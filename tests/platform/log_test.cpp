// Outside text as a log line takes it: one line, escaped, cut.
#include "platform/core/log.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora {
namespace {

TEST(ForLog, KeepsOutsideTextOnOneReadableLine) {
    struct Case {
        const char* name;
        QString outside;
        QString logged;
    };
    // A backslash in the input is doubled, so a typed backslash and n can't be mistaken for an
    // escaped line break: a, tab, b, backslash, n is logged as a\tb\\n. The _s literal knows its
    // length, so the NUL case really goes on after the NUL.
    const Case cases[] = {
        {"plain text", u"Backup Song 7"_s, u"Backup Song 7"_s},
        {"letters of any script", u"Ελληνικά اردو 日本語"_s, u"Ελληνικά اردو 日本語"_s},
        {"a pair of surrogates", u"\U0001F3B5 tune"_s, u"\U0001F3B5 tune"_s},
        {"a forged line", u"title\nWARNING: forged\r\n"_s, u"title\\nWARNING: forged\\r\\n"_s},
        {"a tab and a backslash", u"a\tb\\n"_s, u"a\\tb\\\\n"_s},
        {"a NUL and an escape", QString(u"a\0b\x1b[2J"_s), u"a\\u{0000}b\\u{001B}[2J"_s},
        {"DEL and a C1 control", u"a\x7f\x85"_s, u"a\\u{007F}\\u{0085}"_s},
        {"a bidirectional override", u"abc\u202Etxt.exe"_s, u"abc\\u{202E}txt.exe"_s},
        {"a zero-width space", u"a\u200Bb"_s, u"a\\u{200B}b"_s},
        {"the line separator", u"a\u2028b"_s, u"a\\u{2028}b"_s},
        {"a lone surrogate", QString(QChar(0xD800)) + u"x"_s, u"\\u{D800}x"_s},
        {"empty", u""_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(forLog(c.outside), c.logged);
    }
}

TEST(ForLog, CutsLongTextAndSaysHowMuchWasLeft) {
    // The limit counts what is kept, not the note after it: 65536 - 10 = 65526 left out.
    EXPECT_EQ(forLog(QString(64 * 1024, u'x'), 10), u"xxxxxxxxxx... (65526 more characters)"_s);
    // Text exactly as long as the limit stays whole and gets no note.
    EXPECT_EQ(forLog(u"0123456789"_s, 10), u"0123456789"_s);
    EXPECT_EQ(forLog(QString(kLoggedOutsideText + 5, u'y')).size(),
              kLoggedOutsideText + QStringLiteral("... (5 more characters)").size());
    // A pair that does not fit is cut before, never halved.
    EXPECT_EQ(forLog(u"abc\U0001F3B5"_s, 4), u"abc... (2 more characters)"_s);
}

}  // namespace
}  // namespace tunora
