#pragma once

// Lyrics records: one result of the lyrics service, and time-synced lyrics
// split into timed lines.

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace tunora::services {

enum class LyricsProvider { lrcnet };

// "LyricsProvider.lrcnet".
QString toString(LyricsProvider provider);

struct ParsedLyric {
    QString text;
    std::chrono::milliseconds time{0};  // from the start of the song

    // The time in whole seconds, " : ", the text and ", ".
    QString toString() const;
    bool operator==(const ParsedLyric&) const = default;
};

// Synced lyrics in LRC form split into their timed lines, in the order of the
// text.
struct ParsedLyrics {
    QList<ParsedLyric> lyrics;
    QString syncedLyrics;
    QString duration;

    // Parses `syncedLyrics` at once.
    ParsedLyrics(QString duration, QString syncedLyrics);

    // Appends the lines of an LRC text: every "[m:s.f] text" (a tag, one
    // space, a text of at least one character up to the end of its line),
    // from anywhere in a line; the first such tag of a line wins. The digits
    // of f are a fraction of a second ("5" and "50" give 500 ms, "05" 50 ms);
    // past three digits the rest are cut off. A line without a tag, without
    // the space or without a text gives nothing, and so does a tag whose
    // numbers do not fit.
    void parseLyrics(const QString& lrc);

    QString toString() const;
};

struct Lyrics {
    QString id;
    QString artist;
    QString title;
    QString plainLyrics;
    LyricsProvider provider = LyricsProvider::lrcnet;
    std::optional<QString> album;
    std::optional<QString> syncedLyrics;
    // Present exactly when syncedLyrics is.
    std::optional<ParsedLyrics> parsed;
    std::optional<QString> url;
    QString duration;
    std::optional<QString> mediaID;

    static Lyrics make(std::optional<QString> album, QString artist, QString duration, QString id,
                       QString plainLyrics, std::optional<QString> syncedLyrics, QString title);

    // For diagnostics; a missing value is written as null.
    QString toString() const;
};

}  // namespace tunora::services
