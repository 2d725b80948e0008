/*
 * Scores how alike two texts are as whole numbers from 0 to 100. The public functions turn their
 * QStrings into UTF-32, all but the two plain ratios by way of processText, and pass them to
 * helpers that build on one another. Two base scorers compare whole texts or the best window; the
 * word-based forms rearrange words and then call one of those two; the weighted form mixes them
 * all. Nothing is kept between calls, so each score depends on its arguments alone.
 */
#include "platform/fuzzy/fuzzy.h"

#include "platform/fuzzy/edit_ops.h"

#include <QChar>

#include <algorithm>
#include <cmath>

namespace tunora::fuzzy {

namespace {

using detail::similarity;

// A surrogate pair becomes one element here, so sizes, positions and windows further on count code
// points and cannot split a character in half.
std::u32string codePoints(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

QString fromCodePoints(const std::u32string& text) {
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Scores are kept as fractions until they are shown as whole numbers: half
// away from zero, so 94.5 gives 95 (never the even neighbour).
int roundScore(double score) { return static_cast<int>(std::lround(score)); }

int ratioOf(const std::u32string& a, const std::u32string& b) {
    if (a.empty() || b.empty()) {
        return 0;
    }
    // For "abcd" and "abxd" the longest common subsequence has 3 code points, so the distance is 8
    // − 2 × 3 = 2 and the score 100 × 6 / 8 = 75.
    return roundScore(100.0 * similarity(a, b));
}

int partialRatioOf(const std::u32string& a, const std::u32string& b) {
    if (a.empty() || b.empty()) {
        return 0;
    }
    const std::u32string& shorter = a.size() <= b.size() ? a : b;
    const std::u32string& longer = a.size() <= b.size() ? b : a;
    // The last start at which a full window still fits; 0 for texts of equal length, which leaves
    // one window, the whole text.
    const std::size_t lastStart = longer.size() - shorter.size();
    double best = 0.0;
    // The closing empty block takes part too: its start works out as lastStart, so the final
    // window is scored even when the texts share no run. For "jude" in "hey jude" the shared run
    // lies at 0 and 4, which gives start 4 and an exact match.
    for (const detail::MatchingBlock& block : detail::matchingBlocks(shorter, longer)) {
        // The window of the longer text, as long as the shorter one, that
        // lines this block up with the shorter text; moved back to end with
        // the longer text where it would run past it.
        const std::size_t start = std::min(
            block.destPos > block.sourcePos ? block.destPos - block.sourcePos : 0, lastStart);
        const double score = similarity(shorter, longer.substr(start, shorter.size()));
        // Anything above 0.995 rounds to 100 anyway, so no later window could raise the result.
        if (score > 0.995) {
            return 100;
        }
        best = std::max(best, score);
    }
    return roundScore(100.0 * best);
}

std::vector<std::u32string> tokens(const std::u32string& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (const char32_t c : text) {
        if (QChar::isSpace(c)) {
            if (!word.empty()) {
                // A moved-from string has an unspecified value, so the clear() that follows is
                // what makes the next word start empty.
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    // The last word has no space after it to push it inside the loop.
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

std::u32string joined(const std::vector<std::u32string>& words) {
    std::u32string text;
    for (const std::u32string& word : words) {
        if (!text.empty()) {
            text.push_back(U' ');
        }
        text += word;
    }
    return text;
}

// Makes word order irrelevant: "jude hey" and "hey jude" both become "hey jude". Repeated words
// are kept, unlike in tokenSetOf.
std::u32string sortedTokens(const std::u32string& text) {
    std::vector<std::u32string> words = tokens(text);
    std::sort(words.begin(), words.end());
    return joined(words);
}

using Scorer = int (*)(const std::u32string&, const std::u32string&);

// Compares the shared words, the shared words plus the rest of `a`, and the shared words plus the
// rest of `b`, and takes the best pair. When one text's words all occur in the other, its combined
// text equals the shared section and the score is 100: "hey jude" against "hey jude live" compares
// "hey jude" with itself.
int tokenSetOf(const std::u32string& a, const std::u32string& b, Scorer scorer) {
    if (a.empty() || b.empty()) {
        return 0;
    }
    std::vector<std::u32string> wordsA = tokens(a);
    std::vector<std::u32string> wordsB = tokens(b);
    // The set algorithms below need sorted ranges, and unique() drops only neighbouring
    // duplicates, so sorting has to come first.
    std::sort(wordsA.begin(), wordsA.end());
    wordsA.erase(std::unique(wordsA.begin(), wordsA.end()), wordsA.end());
    std::sort(wordsB.begin(), wordsB.end());
    wordsB.erase(std::unique(wordsB.begin(), wordsB.end()), wordsB.end());
    std::vector<std::u32string> shared;
    std::vector<std::u32string> onlyA;
    std::vector<std::u32string> onlyB;
    std::set_intersection(wordsA.begin(), wordsA.end(), wordsB.begin(), wordsB.end(),
                          std::back_inserter(shared));
    std::set_difference(wordsA.begin(), wordsA.end(), wordsB.begin(), wordsB.end(),
                        std::back_inserter(onlyA));
    std::set_difference(wordsB.begin(), wordsB.end(), wordsA.begin(), wordsA.end(),
                        std::back_inserter(onlyB));

    const std::u32string section = joined(shared);
    const auto combine = [&section](const std::vector<std::u32string>& rest) {
        const std::u32string tail = joined(rest);
        if (section.empty()) {
            return tail;
        }
        return tail.empty() ? section : section + U' ' + tail;
    };
    const std::u32string withA = combine(onlyA);
    const std::u32string withB = combine(onlyB);
    // With no word in common the section is empty and the first two scores are 0, which leaves the
    // comparison of the two full word lists to decide.
    return std::max({scorer(section, withA), scorer(section, withB), scorer(withA, withB)});
}

// Word-based scores are scaled down so that a match in the original order ranks above one that
// needed rearranging: "hey jude" against "jude hey" has a base of 50, but its sorted score of 100
// × 0.95 gives 95.
int weightedRatioOf(const std::u32string& p1, const std::u32string& p2) {
    if (p1.empty() || p2.empty()) {
        return 0;
    }
    constexpr double unbaseScale = 0.95;
    double partialScale = 0.90;
    const double base = ratioOf(p1, p2);
    // The early return for empty texts also keeps this division from having a zero divisor.
    const double lengthRatio = static_cast<double>(std::max(p1.size(), p2.size())) /
                               static_cast<double>(std::min(p1.size(), p2.size()));
    if (lengthRatio < 1.5) {
        const double sorted = ratioOf(sortedTokens(p1), sortedTokens(p2)) * unbaseScale;
        const double set = tokenSetOf(p1, p2, &ratioOf) * unbaseScale;
        return roundScore(std::max({base, sorted, set}));
    }
    // A short text found whole inside a much longer one says less: beyond eight times the length
    // its partial score of 100 counts as 60 instead of 90.
    if (lengthRatio > 8) {
        partialScale = 0.6;
    }
    const double partial = partialRatioOf(p1, p2) * partialScale;
    const double sorted =
        partialRatioOf(sortedTokens(p1), sortedTokens(p2)) * unbaseScale * partialScale;
    const double set = tokenSetOf(p1, p2, &partialRatioOf) * unbaseScale * partialScale;
    return roundScore(std::max({base, partial, sorted, set}));
}

std::u32string processed(const QString& text) { return codePoints(processText(text)); }

}  // namespace

QString processText(const QString& text) {
    std::u32string out;
    const std::u32string in = codePoints(text.toLower());
    out.reserve(in.size());
    for (const char32_t c : in) {
        // Combining marks are kept, so Devanagari vowel signs stay on their
        // letters; this is where the scores knowingly differ from processing
        // that drops the marks.
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'_') {
            out.push_back(c);
        } else if (!out.empty() && out.back() != U' ') {
            // Leading separators add nothing because `out` is still empty, and a run adds one
            // space because the next separator finds it at the back.
            out.push_back(U' ');
        }
    }
    // The loop never leaves two spaces in a row, so removing one is enough to trim the end.
    if (!out.empty() && out.back() == U' ') {
        out.pop_back();
    }
    return fromCodePoints(out);
}

int ratio(const QString& a, const QString& b) { return ratioOf(codePoints(a), codePoints(b)); }

int partialRatio(const QString& a, const QString& b) {
    return partialRatioOf(codePoints(a), codePoints(b));
}

int tokenSortRatio(const QString& a, const QString& b) {
    return ratioOf(sortedTokens(processed(a)), sortedTokens(processed(b)));
}

int partialTokenSortRatio(const QString& a, const QString& b) {
    return partialRatioOf(sortedTokens(processed(a)), sortedTokens(processed(b)));
}

int tokenSetRatio(const QString& a, const QString& b) {
    return tokenSetOf(processed(a), processed(b), &ratioOf);
}

int partialTokenSetRatio(const QString& a, const QString& b) {
    return tokenSetOf(processed(a), processed(b), &partialRatioOf);
}

int weightedRatio(const QString& a, const QString& b) {
    return weightedRatioOf(processed(a), processed(b));
}

std::optional<ExtractedResult> extractOne(const QString& query, const QStringList& choices) {
    std::optional<ExtractedResult> best;
    const std::u32string processedQuery = processed(query.toLower());
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const int score = weightedRatioOf(processedQuery, processed(choices[i].toLower()));
        // The first choice is taken whatever its score, so a non-empty list always gives a result.
        // A query that processes to nothing scores 0 everywhere and therefore yields the last
        // choice; callers wanting a real match must look at the score.
        if (!best || score >= best->score) {
            // Keeps the choice as it was given, not its processed form; the index tells identical
            // choices apart.
            best = ExtractedResult{choices[i], score, i};
        }
    }
    return best;
}

}  // namespace tunora::fuzzy
