/*
 * Turns a song title into a file name and later recognises such a name. The title is cleaned, then
 * fitted together with its suffix. isMusicFileNameOf() cleans the title itself, while
 * freeMusicFileName() expects it already cleaned. Both build names through fittedFileName(), so a
 * change to the cleaning or cutting also changes which existing names are recognised.
 */
#include "services/storage/music_file_name.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

bool removed(QChar c) {
    static const QString kRemoved = uR"chars(.\*:()"?#/;|')chars"_s;
    return c.unicode() < 0x20 || c.unicode() == 0x7f || kRemoved.contains(c);
}

}  // namespace

QString cleanMusicTitle(const QString& title) {
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title) {
        if (!removed(c)) {
            clean.append(c);
        }
    }
    return clean;
}

QString fittedFileName(const QString& cleanTitle, const QString& suffix) {
    // Counted in UTF-8 bytes, not QChars: ".m4a" leaves 251 for the title, "(1).m4a" leaves 248.
    const qsizetype budget = kMaxFileNameBytes - suffix.toUtf8().size();
    if (cleanTitle.toUtf8().size() <= budget) {
        return cleanTitle + suffix;
    }
    // The longest prefix that ends on a grapheme boundary and fits.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleanTitle);
    qsizetype fits = 0;
    qsizetype bytes = 0;
    qsizetype start = 0;
    // toNextBoundary() gives -1 past the end, which ends the loop.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        bytes += QStringView(cleanTitle).sliced(start, end - start).toUtf8().size();
        if (bytes > budget) {
            break;
        }
        // Stays 0 when even the first cluster is too big, which leaves the suffix alone as the
        // name.
        fits = end;
        start = end;
    }
    return cleanTitle.left(fits) + suffix;
}

bool isMusicFileNameOf(const QString& name, const QString& title) {
    const QString clean = cleanMusicTitle(title);
    if (name == fittedFileName(clean, u".m4a"_s)) {
        return true;
    }
    // "(n).m4a": the clean title holds no parenthesis, so the last one opens
    // the counter, a number from 1 with no leading zero.
    static const QString kTail = u").m4a"_s;
    const qsizetype open = name.lastIndexOf(u'(');
    if (open < 0 || !name.endsWith(kTail)) {
        return false;
    }
    // "Song(12).m4a" has 12 characters and open = 4, so 12 - 5 - 4 - 1 = 2 digits. The length
    // cannot go negative, as kTail holds no "(".
    const QStringView digits =
        QStringView(name).sliced(open + 1, name.size() - kTail.size() - open - 1);
    if (digits.isEmpty() || digits.size() > 9 || digits.front() == u'0' ||
        !std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return false;
    }
    // Fitted again with this counter, since a longer suffix can cut the title shorter.
    return name == fittedFileName(clean, name.sliced(open));
}

QString freeMusicFileName(const QString& cleanTitle,
                          const std::function<bool(const QString&)>& taken) {
    QString name = fittedFileName(cleanTitle, u".m4a"_s);
    for (int counter = 1; taken(name); ++counter) {
        name = fittedFileName(cleanTitle, u"("_s + QString::number(counter) + u").m4a"_s);
    }
    return name;
}

}  // namespace tunora::services
