/*
 * Checks three ways of turning UTF-8 bytes into QStrings: plain decoding, texts placed together in
 * shared blocks, and lasting texts that are kept once per content. The decoding and block tests
 * run over the same generated inputs and compare with the reading of textFromValidUtf8. The block
 * tests then drop or change some texts and read the others, also after the builder is gone and
 * from several threads. The lasting-text tests compare data addresses, since equal content alone
 * would not show that the storage is the same.
 */
#include "platform/core/text.h"
#include "platform/core/lasting_text.h"
#include "platform/core/text_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tunora {
namespace {

QString decoded(const std::string& bytes) {
    // Exactly as many units as bytes: a write past them is caught.
    std::vector<char16_t> out(bytes.size());
    // One unit per byte is enough: an ASCII byte gives one unit, and a four-byte sequence gives
    // two.
    const std::size_t units = decodeValidUtf8(bytes.data(), bytes.size(), out.data());
    EXPECT_LE(units, bytes.size());
    return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(units));
}

QString expected(const std::string& bytes) {
    return textFromValidUtf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// Well-formed texts: ASCII runs of every length around the 16-byte blocks,
// and each width of sequence at every position of a run.
std::vector<std::string> wellFormedTexts() {
    std::vector<std::string> texts = {"", "\xEF\xBB\xBF", "\xEF\xBB\xBFkey", "a\xEF\xBB\xBF"};
    for (std::size_t n = 1; n <= 40; ++n) {
        std::string ascii;
        for (std::size_t i = 0; i < n; ++i) {
            // The remainder is 0 to 94, so the characters run from the space to '~' and stay
            // printable ASCII.
            ascii.push_back(char(' ' + (i * 11 + n) % 95));
        }
        texts.push_back(ascii);
    }
    // Sequences of two, three, four and two bytes; the four-byte one becomes a surrogate pair.
    for (const char* wide : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", "\xDB\x8C"}) {
        // Position 34 is the end of the run, so the sequence is also tried as the last thing in
        // the text.
        for (std::size_t at = 0; at <= 34; ++at) {
            std::string text(34, 'x');
            text.insert(at, wide);
            texts.push_back(text);
        }
    }
    std::string mixed;
    for (int i = 0; i < 300; ++i) {
        mixed += i % 7 == 0 ? "\xD8\xA7\xD8\xB1\xD8\xAF\xD9\x88 " : "word ";
    }
    texts.push_back(mixed);
    return texts;
}

TEST(Text, DecodingValidUtf8GivesWhatQtGivesAndKeepsALeadingBom) {
    for (const std::string& text : wellFormedTexts()) {
        EXPECT_EQ(decoded(text), expected(text)) << text;
    }
    // Checked against a literal as well, because the comparison above would still pass if both
    // readers dropped the mark.
    EXPECT_EQ(decoded("\xEF\xBB\xBFk"), QStringLiteral("\uFEFFk"));
}

TEST(Text, BytesThatAreNotValidUtf8AfterAllStayInBounds) {
    // Among these are sequences cut short, continuation bytes without a start, a code point above
    // U+10FFFF and an encoded surrogate. What they decode to is left open; the checks are that the
    // units fit the buffer and that some text comes out.
    for (const std::string& bad :
         {std::string("\xFF"), std::string("ab\xE2\x82"), std::string("\x80\x80\x80"),
          std::string("\xF4\x90\x80\x80"), std::string("\xF0\x9F\x8E"), std::string(20, '\xC3'),
          std::string("\xED\xA0\x80")}) {
        const QString text = decoded(bad);
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST(TextBlocks, TextsReadAsTheirBytesAndOutliveTheBuilderAndEachOther) {
    const std::vector<std::string> bytes = wellFormedTexts();
    std::vector<QString> texts;
    {
        TextBlocks blocks(64);
        // The rounds repeat the same list, so text i was made from bytes[i % bytes.size()]; the
        // lookup further down relies on that.
        for (int round = 0; round < 20; ++round) {
            for (const std::string& b : bytes) {
                texts.push_back(blocks.text(b));
            }
        }
        // Longer than a quarter of a block: an allocation of its own.
        texts.push_back(blocks.text(std::string(TextBlocks::kMaxBlockUnits, 'z')));
    }
    // A fixed seed keeps the order the same from run to run.
    std::mt19937 rng(3);
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), rng);
    // Drop all but a few, in no order; the rest still read as they should.
    std::vector<std::size_t> kept(order.begin(), order.begin() + 5);
    for (std::size_t i = 5; i < order.size(); ++i) {
        texts[order[i]] = QString();
    }
    for (std::size_t i : kept) {
        // The last index is the long text added after the rounds, which has no entry in bytes.
        const QString want = i == texts.size() - 1
                                 ? QString(qsizetype(TextBlocks::kMaxBlockUnits), u'z')
                                 : expected(bytes[i % bytes.size()]);
        EXPECT_EQ(texts[i], want);
        EXPECT_EQ(texts[i].utf16()[texts[i].size()], 0);  // zero-terminated in its block
        // An empty QString may be null or not, and == does not tell the two apart, so this is
        // compared separately.
        EXPECT_EQ(texts[i].isNull(), want.isNull());
    }
}

TEST(TextBlocks, ATextLargerThanTheFirstBlockWouldBeGetsABlockItFits) {
    for (std::size_t n : {255u, 256u, 257u, 600u, 1023u}) {
        TextBlocks blocks;  // no hint: the smallest first block
        const std::string bytes(n, 'q');
        const QString text = blocks.text(bytes);
        EXPECT_EQ(text, QString(qsizetype(n), u'q')) << n;
        // A second text shows that the builder still works after the large one.
        EXPECT_EQ(blocks.text("after"), QStringLiteral("after")) << n;
    }
}

TEST(TextBlocks, ChangingATextLeavesTheOthersOfItsBlockAlone) {
    TextBlocks blocks;
    QString a = blocks.text("first");
    const QString b = blocks.text("second");
    QString c = blocks.text("third");
    a.append(QStringLiteral(" and more"));
    a[0] = u'F';
    EXPECT_EQ(a, QStringLiteral("First and more"));
    EXPECT_EQ(b, QStringLiteral("second"));
    EXPECT_EQ(c, QStringLiteral("third"));
    // The last text alive in its block changes in place or moves; either way
    // it reads right.
    QString only;
    {
        TextBlocks other;
        const QString gone = other.text("gone soon");
        only = other.text("alone");  // not at the start of its block
    }
    only.append(QString(5000, u'+'));
    only.squeeze();
    EXPECT_EQ(only, QStringLiteral("alone") + QString(5000, u'+'));
    EXPECT_EQ(c, QStringLiteral("third"));
}

TEST(TextBlocks, TextsOfOneBlockCanBeReleasedOnManyThreads) {
    std::vector<QString> texts;
    {
        TextBlocks blocks;
        for (int i = 0; i < 4000; ++i) {
            texts.push_back(blocks.text("text number " + std::to_string(i)));
        }
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Thread t gets texts t * 1000 to t * 1000 + 999, as copies that share their data with the
        // entries in texts.
        std::vector<QString> mine(texts.begin() + t * 1000, texts.begin() + (t + 1) * 1000);
        threads.emplace_back([mine = std::move(mine), t]() mutable {
            for (std::size_t i = 0; i < mine.size(); ++i) {
                if (mine[i] != QStringLiteral("text number %1").arg(t * 1000 + int(i))) {
                    // A mismatch ends the whole process instead of being recorded as a test
                    // failure.
                    std::abort();
                }
                mine[i] = QString();
            }
        });
    }
    // Drops this thread's references while the others may still be dropping theirs, so the last
    // release of a text can happen on either side.
    texts.clear();
    for (std::thread& thread : threads) {
        thread.join();
    }
}

TEST(LastingText, OneTextPerBytesThatCountsNothing) {
    const std::optional<QString> a = lastingText("musicResponsiveListItemRenderer");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, QStringLiteral("musicResponsiveListItemRenderer"));
    // The std::string has its own buffer, so getting the same data address back means the text was
    // found by content.
    const std::optional<QString> again =
        lastingText(std::string("musicResponsiveListItemRenderer"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->constData(), a->constData());
    EXPECT_FALSE(a->data_ptr().isMutable());  // no counted body
    EXPECT_EQ(lastingText("\xEF\xBB\xBFk").value(), QStringLiteral("\uFEFFk"));
    EXPECT_EQ(lastingText("").value(), QString(""));
    // One byte over the limit gives no text at all, so callers have to handle an empty optional.
    EXPECT_FALSE(lastingText(std::string(lasting::kMaxTextBytes + 1, 'k')));
    // A copy changed is a text of its own.
    QString copy = *a;
    copy.append(u'!');
    EXPECT_EQ(*lastingText("musicResponsiveListItemRenderer"),
              QStringLiteral("musicResponsiveListItemRenderer"));
}

TEST(LastingText, ThreadsAskingForTheSameBytesGetTheSameText) {
    // Sized before the threads start: each thread appends only to its own element, so no lock is
    // needed.
    std::vector<std::vector<const QChar*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 200; ++i) {
                seen[std::size_t(t)].push_back(
                    lastingText("threaded key " + std::to_string(i))->constData());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < 4; ++t) {
        // Compares 200 addresses in order, so each key must have had one storage for all four
        // threads.
        EXPECT_EQ(seen[std::size_t(t)], seen[0]);
    }
}

}  // namespace
}  // namespace tunora
