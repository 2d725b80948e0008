/*
 * Builds a lyrics record as a value map and timed lyrics as text stamped at a fixed spacing.
 */
#include "lyrics_service.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace tunora::test {

Value lyricsRecord(const QString& title, const QString& artist, int seconds, const QString& plain,
                   const QString& synced) {
    return Map{{u"id"_s, 1},
               {u"trackName"_s, title},
               {u"artistName"_s, artist},
               {u"albumName"_s, artist},
               {u"duration"_s, seconds},
               {u"plainLyrics"_s, plain},
               {u"syncedLyrics"_s, synced.isEmpty() ? Value() : Value(synced)}};
}

QString lrcLines(int count, int secondsApart, const std::function<QString(int)>& text) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int at = secondsApart * i;
        lines << u"[%1:%2.00] %3"_s.arg(at / 60, 2, 10, QChar(u'0')).arg(at % 60, 2, 10, QChar(u'0')).arg(text(i));
    }
    return lines.join(u'\n');
}

}  // namespace tunora::test
