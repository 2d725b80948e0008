/*
 * Prepares text for display by adding invisible Unicode characters. One function puts a break
 * opportunity after each character, so a long word can wrap anywhere. The other cuts a line at its
 * spaced bullets or middle dots and isolates each part, so that mixed left-to-right and
 * right-to-left parts keep their order. Both return a new string and share no state.
 */
#include "app/theme/break_word.h"

#include <QList>

namespace tunora::app {

namespace {

constexpr QChar kIsolate(0x2068);  // FIRST STRONG ISOLATE
constexpr QChar kPopIsolate(0x2069);
constexpr QChar kRightToLeftMark(0x200F);
constexpr QChar kLeftToRightMark(0x200E);

bool isSeparatorMark(QChar c) { return c == QChar(0x2022) || c == QChar(0x00B7); }

bool hasRightToLeft(QStringView text) {
    // Whole code points, since a right-to-left letter outside the BMP has no direction as two
    // separate surrogates.
    for (const char32_t code : text.toUcs4()) {
        const QChar::Direction direction = QChar::direction(code);
        if (direction == QChar::DirR || direction == QChar::DirAL) {
            return true;
        }
    }
    return false;
}

// The separators of a line, as [start, end) ranges: a mark with white
// space on both sides, the white space included.
QList<std::pair<qsizetype, qsizetype>> separators(QStringView text) {
    QList<std::pair<qsizetype, qsizetype>> found;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        if (!isSeparatorMark(text[i]) || !text[i - 1].isSpace() || !text[i + 1].isSpace()) {
            continue;
        }
        qsizetype start = i - 1;
        while (start > 0 && text[start - 1].isSpace()) {
            --start;
        }
        qsizetype end = i + 2;
        while (end < text.size() && text[end].isSpace()) {
            ++end;
        }
        // A part is never empty: white space alone before the first mark
        // or after the last one belongs to no part.
        if (start == 0 || end == text.size()) {
            continue;
        }
        // In "a • • b" the first cut is [1, 4) and the second mark's would start at 3: it is
        // skipped and stays in the last part, "• b".
        if (!found.isEmpty() && start < found.back().second) {
            continue;
        }
        found.append({start, end});
        i = end - 1;
    }
    return found;
}

}  // namespace

QString breakWord(QStringView text) {
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        // A break inside a surrogate pair would split one character into two invalid halves.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(text[++i]);
        }
        out.append(QChar(0x200B));
    }
    return out;
}

QString isolateParts(QStringView text, bool rightToLeft) {
    const auto cuts = separators(text);
    if (cuts.isEmpty() || (!rightToLeft && !hasRightToLeft(text))) {
        return text.toString();
    }
    QString out;
    // One direction mark, plus two isolate characters for each of the cuts.size() + 1 parts.
    out.reserve(text.size() + 2 * cuts.size() + 3);
    // Direction detection skips isolated text, so this mark is the first strong character it
    // meets.
    out.append(rightToLeft ? kRightToLeftMark : kLeftToRightMark);
    qsizetype from = 0;
    for (const auto& [start, end] : cuts) {
        out.append(kIsolate).append(text.sliced(from, start - from)).append(kPopIsolate);
        out.append(text.sliced(start, end - start));
        from = end;
    }
    out.append(kIsolate).append(text.sliced(from)).append(kPopIsolate);
    return out;
}

}  // namespace tunora::app
