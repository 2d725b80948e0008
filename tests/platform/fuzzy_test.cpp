// Fuzzy scores: first pairs with the scores that the published algorithms
// give, then scores worked out by hand from the definitions in fuzzy.h.
#include "platform/fuzzy/fuzzy.h"
#include "platform/fuzzy/edit_ops.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::fuzzy {
namespace {

struct PairRow {
    const char* name;
    QString a;
    QString b;
    int expected;
};

template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// The scorers as the published scores name them. The simple and partial
// ratios take the texts as given; the weighted ratio processes them first.
enum class Scorer { Ratio, Partial, TokenSort, TokenSet, Weighted };

struct PublishedRow {
    const char* name;
    Scorer scorer;
    QString a;
    QString b;
    int published;
};

int score(Scorer scorer, const QString& a, const QString& b) {
    switch (scorer) {
        case Scorer::Ratio: return ratio(a, b);
        case Scorer::Partial: return partialRatio(a, b);
        case Scorer::TokenSort: return tokenSortRatio(a, b);
        case Scorer::TokenSet: return tokenSetRatio(a, b);
        case Scorer::Weighted: return weightedRatio(a, b);
    }
    return -1;
}

class Published : public ::testing::TestWithParam<PublishedRow> {};

TEST_P(Published, AgreesWithThePublishedScore) {
    EXPECT_EQ(score(GetParam().scorer, GetParam().a, GetParam().b), GetParam().published);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Published,
    ::testing::Values(
        PublishedRow{"RatioOneExtraCharacter", Scorer::Ratio, u"this is a test"_s,
                     u"this is a test!"_s, 97},
        PublishedRow{"RatioWordsReordered", Scorer::Ratio, u"fuzzy wuzzy was a bear"_s,
                     u"wuzzy fuzzy was a bear"_s, 91},
        PublishedRow{"PartialContained", Scorer::Partial, u"this is a test"_s, u"this is a test!"_s,
                     100},
        // Equal lengths: the only window is the whole other text, so no
        // window "s" scores 2 × 1 / 3, in either order.
        PublishedRow{"PartialEqualLengths", Scorer::Partial, u"sa"_s, u"cs"_s, 50},
        PublishedRow{"PartialEqualLengthsReversed", Scorer::Partial, u"cs"_s, u"sa"_s, 50},
        // The longest shared run "dd" sits at 8, past the single "d" at 1
        // and 5 that an edit script lines up; raw and processed alike.
        PublishedRow{"PartialLongestRunRaw", Scorer::Partial, u"dd"_s, u"wd ebd4Addb>M"_s, 100},
        PublishedRow{"PartialLongestRunProcessed", Scorer::Partial, u"dd"_s, u"wd ebd4addb m"_s,
                     100},
        // Processed "wd ebd4addb m" is 6.5 times as long: partial 100 × 0.9.
        PublishedRow{"WeightedLongestRun", Scorer::Weighted, u"dd"_s, u"wd ebd4Addb>M"_s, 90},
        PublishedRow{"TokenSortWordsReordered", Scorer::TokenSort, u"fuzzy wuzzy was a bear"_s,
                     u"wuzzy fuzzy was a bear"_s, 100},
        PublishedRow{"TokenSetRepeatedWord", Scorer::TokenSet, u"fuzzy was a bear"_s,
                     u"fuzzy fuzzy was a bear"_s, 100},
        PublishedRow{"WeightedWordsReordered", Scorer::Weighted, u"fuzzy wuzzy was a bear"_s,
                     u"wuzzy fuzzy was a bear"_s, 95},
        // " (" becomes one space: 24 against 3 code points, exactly 8 times
        // as long, keeps the partial scale 0.9 rather than 0.6.
        PublishedRow{"WeightedBracketedTitle", Scorer::Weighted, u"One (with official Kimbra)"_s,
                     u"One"_s, 90},
        PublishedRow{"WeightedBracketedTitleReversed", Scorer::Weighted, u"One"_s,
                     u"One (with official Kimbra)"_s, 90}),
    rowName<PublishedRow>);

class Ratio : public ::testing::TestWithParam<PairRow> {};

TEST_P(Ratio, ScoresThePair) {
    EXPECT_EQ(ratio(GetParam().a, GetParam().b), GetParam().expected);
    EXPECT_EQ(ratio(GetParam().b, GetParam().a), GetParam().expected) << "the ratio is symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ratio,
    ::testing::Values(PairRow{"Identical", u"abc"_s, u"abc"_s, 100},
                      // Longest common subsequence "ittn": (13 - 5) / 13 = 61.5.
                      PairRow{"KittenSitting", u"kitten"_s, u"sitting"_s, 62},
                      PairRow{"OneExtraCharacter", u"this is a test"_s, u"this is a test!"_s,
                              97},  // 28/29
                      PairRow{"CaseCounts", u"abc"_s, u"ABC"_s, 0},
                      PairRow{"EmptyScoresZero", u""_s, u"abc"_s, 0},
                      PairRow{"BothEmptyScoreZero", u""_s, u""_s, 0},
                      // 2/16 = 12.5: halves round away from zero.
                      PairRow{"HalfRoundsUp", u"a"_s, u"abbbbbbbbbbbbbb"_s, 13},
                      // Devanagari: the vowel signs are code points of their own; 6/8.
                      PairRow{"Devanagari", u"गाना"_s, u"गाने"_s, 75},
                      PairRow{"Urdu", u"دل دیاں گلاں"_s, u"دل دیاں گلاں"_s, 100},
                      // An emoji is one code point, not two UTF-16 units: 2 × 1 / 4.
                      PairRow{"AstralCharacters", u"😀x"_s, u"😀y"_s, 50}),
    rowName<PairRow>);

class Partial : public ::testing::TestWithParam<PairRow> {};

TEST_P(Partial, ScoresThePair) {
    EXPECT_EQ(partialRatio(GetParam().a, GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Partial,
    ::testing::Values(PairRow{"Contained", u"this is a test"_s, u"this is a test!"_s, 100},
                      PairRow{"ContainedAnywhere", u"mets"_s, u"new york mets"_s, 100},
                      // The block "bcd" lines "abcd" up with "Xbcd": 6/8.
                      PairRow{"BestWindow", u"abcd"_s, u"XXXbcdeEEE"_s, 75},
                      // The block "ab" would put the window past the end:
                      // it ends with the longer text instead, "XXab", 4/8.
                      PairRow{"WindowStaysInside", u"abcd"_s, u"XXXXXab"_s, 50},
                      PairRow{"NothingShared", u"abc"_s, u"xyzxyz"_s, 0},
                      PairRow{"Empty", u""_s, u"abc"_s, 0}),
    rowName<PairRow>);

class Weighted : public ::testing::TestWithParam<PairRow> {};

TEST_P(Weighted, ScoresThePair) {
    EXPECT_EQ(weightedRatio(GetParam().a, GetParam().b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Weighted,
    ::testing::Values(
        PairRow{"ProcessingFoldsCaseAndPunctuation", u"New York Mets!"_s, u"new york mets"_s, 100},
        // Lengths 4 and 13: the partial ratio 100 scaled by 0.9 beats the
        // ratio 47.
        PairRow{"ShortAgainstLong", u"mets"_s, u"new york mets"_s, 90},
        // Same words, other order: token sort 100 scaled by 0.95.
        PairRow{"WordsReordered", u"fuzzy wuzzy was a bear"_s, u"wuzzy fuzzy was a bear"_s, 95},
        // One word in more than 8 times its length: the partial scale 0.6.
        PairRow{"VeryUnequalLengths", u"ab"_s, u"xx ab yy zz qq rr"_s, 60},
        PairRow{"PunctuationOnlyIsEmpty", u"!!!"_s, u"abc"_s, 0},
        PairRow{"DevanagariKeepsItsLetters", u"तुम ही हो!"_s, u"तुम ही हो"_s, 100},
        // Processed, " (" and ")" leave one space and nothing: both texts
        // are the same.
        PairRow{"UrduKeepsItsLetters", u"دل دیاں گلاں (Live)"_s, u"دل دیاں گلاں live"_s, 100}),
    rowName<PairRow>);

TEST(Processing, KeepsLettersOfEveryScriptAndCollapsesTheGaps) {
    EXPECT_EQ(processText(u"  Héllo, World! "_s), u"héllo world"_s);
    EXPECT_EQ(processText(u"Hey( Jude"_s), u"hey jude"_s);
    EXPECT_EQ(processText(u"a\t\n -- b"_s), u"a b"_s);
    EXPECT_EQ(processText(u"तुम ही हो!"_s), u"तुम ही हो"_s);
    EXPECT_EQ(processText(u"گلاں۔"_s), u"گلاں"_s);
    EXPECT_EQ(processText(u"snake_case"_s), u"snake_case"_s);
    EXPECT_EQ(processText(u"?!"_s), u""_s);
}

TEST(TokenScores, SortAndSet) {
    EXPECT_EQ(tokenSortRatio(u"b a"_s, u"a b"_s), 100);
    EXPECT_EQ(tokenSetRatio(u"a b c"_s, u"b a"_s), 100)
        << "the shared words against one side are equal";
    EXPECT_EQ(tokenSetRatio(u"abc"_s, u"xyz"_s), 0);
    EXPECT_EQ(partialTokenSortRatio(u"york new"_s, u"new york mets"_s), 100);
    EXPECT_EQ(partialTokenSetRatio(u"mets"_s, u"new york mets"_s), 100);
}

TEST(ExtractOne, BestScoreWinsAndTheLaterOneOnTies) {
    EXPECT_EQ(extractOne(u"x"_s, {}), std::nullopt);
    const std::optional<ExtractedResult> best =
        extractOne(u"New York"_s, {u"Atlanta Braves"_s, u"new york mets"_s, u"Chicago Cubs"_s});
    ASSERT_TRUE(best);
    EXPECT_EQ(best->index, 1);
    EXPECT_EQ(best->choice, u"new york mets"_s);
    EXPECT_EQ(best->score, 90);
    const std::optional<ExtractedResult> published = extractOne(
        u"cowboys"_s,
        {u"Atlanta Falcons"_s, u"New York Jets"_s, u"New York Giants"_s, u"Dallas Cowboys"_s});
    ASSERT_TRUE(published);
    EXPECT_EQ(published->choice, u"Dallas Cowboys"_s);
    EXPECT_EQ(published->score, 90);
    const std::optional<ExtractedResult> tie = extractOne(u"abc"_s, {u"ABC"_s, u"abc"_s, u"xyz"_s});
    ASSERT_TRUE(tie);
    EXPECT_EQ(tie->index, 1) << "equal scores: the later choice wins";
}

TEST(MatchingBlocks, LongestSharedRunsInOrder) {
    using detail::MatchingBlock;
    const auto blocks = [](const char32_t* a, const char32_t* b) {
        return detail::matchingBlocks(a, b);
    };
    EXPECT_EQ(blocks(U"abc", U"abc"), (std::vector<MatchingBlock>{{0, 0, 3}, {3, 3, 0}}));
    EXPECT_EQ(blocks(U"", U""), (std::vector<MatchingBlock>{{0, 0, 0}}));
    EXPECT_EQ(blocks(U"abxcd", U"abcd"),
              (std::vector<MatchingBlock>{{0, 0, 2}, {3, 2, 2}, {5, 4, 0}}));
    // The longest run first, then the runs on either side of it.
    EXPECT_EQ(blocks(U"dd", U"wd ebd4Addb>M"), (std::vector<MatchingBlock>{{0, 8, 2}, {2, 13, 0}}));
    EXPECT_EQ(blocks(U"abxyzcd", U"cdxyzab"), (std::vector<MatchingBlock>{{2, 2, 3}, {7, 7, 0}}));
    EXPECT_EQ(blocks(U"qabxcd", U"abycdf"),
              (std::vector<MatchingBlock>{{1, 0, 2}, {4, 3, 2}, {6, 6, 0}}));
    // In a text of 200 code points or more, one that makes up more than 1 %
    // of it starts no run; a run from the ranges' start still grows over it.
    EXPECT_EQ(blocks(U"xaa", std::u32string(200, U'a').c_str()),
              (std::vector<MatchingBlock>{{3, 200, 0}}));
    EXPECT_EQ(blocks(U"xaa", std::u32string(199, U'a').c_str()),
              (std::vector<MatchingBlock>{{1, 0, 2}, {3, 199, 0}}));
    EXPECT_EQ(blocks(U"aa", std::u32string(200, U'a').c_str()),
              (std::vector<MatchingBlock>{{0, 0, 2}, {2, 200, 0}}));
    EXPECT_EQ(detail::indelDistance(U"kitten", U"sitting"), 5u);
}

}  // namespace
}  // namespace tunora::fuzzy
