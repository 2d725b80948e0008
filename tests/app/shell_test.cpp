// The floating messages' queue and the text helpers.
#include "app/shell/bottom_message.h"
#include "app/theme/break_word.h"
#include "support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Pushes several texts at once into the process-wide message queue and lets the event loop run
// them out. The queue cases shorten its shared default duration, and each ends with the queue idle
// and the duration put back, since the next case works on the same instance. The word-breaking
// case shares nothing with them: it runs a table of inputs and expected outputs.
TEST(BottomMessage, MessagesFollowOneAnother) {
    BottomMessage& messages = BottomMessage::instance();
    messages.setDuration(30ms);
    QStringList shown;
    QObject context;
    // The signal also comes when the last message goes, which is recorded as (none). The context
    // is destroyed before the list it fills, which ends the connection in time.
    QObject::connect(&messages, &BottomMessage::textChanged, &context,
                     [&] { shown.append(messages.showing() ? messages.text() : u"(none)"_s); });

    messages.showText(u"one"_s);
    messages.showText(u"two"_s);
    messages.showText(u"three"_s);
    EXPECT_EQ(messages.text(), u"one"_s) << "the first stays until its time is up";
    // Three were pushed and one is showing, so 3 - 1 = 2 wait.
    EXPECT_EQ(messages.waiting(), 2u);

    ASSERT_TRUE(test::runUntil([&] { return !messages.showing(); }));
    EXPECT_EQ(shown, (QStringList{u"one"_s, u"two"_s, u"three"_s, u"(none)"_s}));

    messages.showText(u"again"_s);
    EXPECT_EQ(messages.text(), u"again"_s) << "an idle queue shows at once";
    ASSERT_TRUE(test::runUntil([&] { return !messages.showing(); }));
    messages.setDuration(BottomMessage::kDuration);
}

TEST(BottomMessage, AMessageMayStayForItsOwnDuration) {
    BottomMessage& messages = BottomMessage::instance();
    messages.setDuration(30ms);
    messages.showText(u"longer"_s, 60ms);
    messages.showText(u"usual"_s);
    EXPECT_EQ(messages.shownFor(), 60ms);
    ASSERT_TRUE(test::runUntil([&] { return messages.text() == u"usual"_s; }));
    // The 60 ms belonged to one message; the next falls back to the default.
    EXPECT_EQ(messages.shownFor(), 30ms);
    ASSERT_TRUE(test::runUntil([&] { return !messages.showing(); }));
    messages.setDuration(BottomMessage::kDuration);
}

TEST(StringMani, BreakWordPutsAZeroWidthSpaceAfterEveryCodePoint) {
    const QString zw(QChar(0x200B));
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    // One code point held in two UTF-16 units: a break after each unit would split the pair.
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const Case cases[] = {
        {"empty", u""_s, u""_s},
        {"ascii", u"abc"_s, u"a"_s + zw + u"b"_s + zw + u"c"_s + zw},
        {"outside the basic plane", clef + u"x"_s, clef + zw + u"x"_s + zw},
        {"lone high surrogate", QString(QChar(0xD834)), QString(QChar(0xD834)) + zw},
        {"urdu", u"گانا"_s, u"گ"_s + zw + u"ا"_s + zw + u"ن"_s + zw + u"ا"_s + zw},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(breakWord(c.in), c.out) << c.name;
    }
}

}  // namespace
}  // namespace tunora::app
