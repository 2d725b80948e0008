#pragma once

// Fuzzy string matching: scores from 0 to 100 of how alike two texts are.
//
// - ratio: the simple ratio, 100 × (|a| + |b| − d) / (|a| + |b|) where d is
//   the edit distance counting an insertion or a deletion as 1 and a
//   substitution as 2. Case-sensitive, on the texts as given.
// - partialRatio: the best ratio of the shorter text against the windows of
//   the longer one that their shared runs (edit_ops.h: matchingBlocks) line
//   up with it. Every window is as long as the shorter text and lies inside
//   the longer one, so texts of equal length score their ratio.
// - token sort / token set ratios: the ratio (or partial ratio) of the texts'
//   words sorted, or of their shared and differing words.
// - weightedRatio: the highest of these, scaled by how far the lengths differ,
//   on processed texts.
// - extractOne: the choice that scores best against a query.
//
// Processing (processText) lower-cases, turns every run of characters that
// are not letters, combining marks, digits or "_" into one space, and trims:
// "Hey( Jude" gives "hey jude", and texts in any script keep their letters.
// Combining marks (Devanagari vowel signs) are kept too, unlike processing
// that drops them. Texts are compared by Unicode code points.
// Either text empty scores 0. Every score is rounded half away from zero to a
// whole number (fuzzy.cpp: roundScore); the weighted ratio scales the
// rounded scores of its parts and rounds again.

#include <QString>
#include <QStringList>

#include <optional>

namespace tunora::fuzzy {

QString processText(const QString& text);

int ratio(const QString& a, const QString& b);
int partialRatio(const QString& a, const QString& b);
// On processed texts.
int tokenSortRatio(const QString& a, const QString& b);
int partialTokenSortRatio(const QString& a, const QString& b);
int tokenSetRatio(const QString& a, const QString& b);
int partialTokenSetRatio(const QString& a, const QString& b);
int weightedRatio(const QString& a, const QString& b);

struct ExtractedResult {
    QString choice;
    int score = 0;
    qsizetype index = 0;
};

// Scores every choice against the query with the weighted ratio, both
// lower-cased first; the highest score wins, the later choice on equal
// scores. None for no choices.
std::optional<ExtractedResult> extractOne(const QString& query, const QStringList& choices);

}  // namespace tunora::fuzzy
