/*
 * Builds lyrics records and splits synced text into timed lines with one regular expression.
 * Lyrics::make() passes the duration and the synced text to ParsedLyrics, whose constructor parses
 * at once, so a record made there holds both the raw text and its lines. The toString() functions
 * print these values for diagnostics.
 */
#include "services/lyrics/lyrics.h"

#include "platform/core/log.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

namespace {

QString orNull(const std::optional<QString>& text) { return text.value_or(u"null"_s); }

// At most the first 15 characters.
QString excerpt(const QString& text) { return text.left(15); }

}  // namespace

QString toString(LyricsProvider provider) {
    switch (provider) {
        case LyricsProvider::lrcnet: return u"LyricsProvider.lrcnet"_s;
    }
    return u"LyricsProvider.lrcnet"_s;
}

QString ParsedLyric::toString() const {
    // The cast drops the part below a second rather than rounding: 12,999 ms prints as 12.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    return QString::number(seconds) + u" : "_s + text + u", "_s;
}

ParsedLyrics::ParsedLyrics(QString durationText, QString synced)
    : syncedLyrics(std::move(synced)), duration(std::move(durationText)) {
    // Reads the member, since the parameter `synced` has already been moved from.
    parseLyrics(syncedLyrics);
}

// The last group takes the rest of the line, so a further tag after the first match stays in its
// text. Lines already in the list are kept.
void ParsedLyrics::parseLyrics(const QString& lrc) {
    // `.` of PCRE also matches "\r": the text stops at either line end.
    static const QRegularExpression tag(uR"(\[(\d+):(\d+)\.(\d+)\] ([^\r\n]+))"_s);
    QRegularExpressionMatchIterator matches = tag.globalMatch(lrc);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        bool minutesOk = false;
        bool secondsOk = false;
        const qint64 minutes = match.capturedView(1).toLongLong(&minutesOk);
        const qint64 seconds = match.capturedView(2).toLongLong(&secondsOk);
        // Minutes beyond this would overflow the milliseconds.
        constexpr qint64 kMaxMinutes = qint64(1) << 40;
        // At the limit of 2^40, minutes times 60,000 is about 6.6e16, well within 64 bits. Seconds
        // are not held below 60: "[1:75.0] a" lands at 135,000 ms.
        if (!minutesOk || !secondsOk || minutes > kMaxMinutes || seconds > kMaxMinutes) {
            continue;
        }
        // The digits are a decimal fraction of a second: pad or cut them to
        // three to read whole milliseconds.
        const QString fraction = match.captured(3).left(3).leftJustified(3, u'0');
        // For "[01:02.5] a" the fraction becomes "500", giving 60,000 + 2,000 + 500 = 62,500 ms.
        const qint64 millis = minutes * 60'000 + seconds * 1'000 + fraction.toLongLong();
        lyrics.append(ParsedLyric{match.captured(4), std::chrono::milliseconds(millis)});
    }
    qDebug().noquote() << u"ParsedLyrics: "_s + QString::number(lyrics.size());
}

QString ParsedLyrics::toString() const {
    QString list = u"["_s;
    for (qsizetype i = 0; i < lyrics.size(); ++i) {
        if (i > 0) {
            list += u", "_s;
        }
        list += lyrics[i].toString();
    }
    list += u']';
    return u"ParsedLyrics{lyrics: "_s + list + u", duration: "_s + duration + u"}"_s;
}

Lyrics Lyrics::make(std::optional<QString> album, QString artist, QString duration, QString id,
                    QString plainLyrics, std::optional<QString> syncedLyrics, QString title) {
    Lyrics lyrics;
    lyrics.album = std::move(album);
    lyrics.artist = std::move(artist);
    lyrics.duration = std::move(duration);
    lyrics.id = std::move(id);
    lyrics.plainLyrics = std::move(plainLyrics);
    lyrics.syncedLyrics = std::move(syncedLyrics);
    lyrics.title = std::move(title);
    lyrics.provider = LyricsProvider::lrcnet;
    // Works from the record's fields because the parameters have been moved from. A present but
    // empty synced text still gets a `parsed`, with no lines in it.
    if (lyrics.syncedLyrics) {
        lyrics.parsed.emplace(lyrics.duration, *lyrics.syncedLyrics);
    }
    return lyrics;
}

// The `services::` before toString(provider) is needed: inside the class, the member of that name
// hides the free function.
QString Lyrics::toString() const {
    return u"Lyrics{artist: "_s + artist + u", title: "_s + title + u", album: "_s + orNull(album) +
           u", lyrics: "_s + excerpt(plainLyrics) + u", lyricsSynced: "_s +
           (syncedLyrics ? excerpt(*syncedLyrics) : u"null"_s) + u",duration: "_s + duration +
           u", url: "_s + orNull(url) + u", id: "_s + id + u", mediaID: "_s + orNull(mediaID) +
           u" provider: "_s + services::toString(provider) + u"}"_s;
}

}  // namespace tunora::services
