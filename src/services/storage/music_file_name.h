#pragma once

// The file name of a downloaded song: its title without the characters
// below, shortened to fit the file system, with ".m4a" and, when the name is
// taken, a counter before the extension ("Song.m4a", "Song(1).m4a", ...).
//
// Removed: . \ * : ( ) " ? # / ; | ' and the control characters (U+0000 to
// U+001F, U+007F), which no file system takes well. Nothing else changes:
// spaces, letters of every script and other punctuation stay. Without dots
// and slashes no name can climb out of its folder; a title of nothing but
// removed characters gives ".m4a".

#include <QString>

#include <functional>

namespace tunora::services {

// The longest file name, in bytes of UTF-8, that the file systems take.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// The title without the removed characters.
QString cleanMusicTitle(const QString& title);

// The cleaned title with `suffix` ("(2).m4a"), the title cut so that the
// whole name fits kMaxFileNameBytes of UTF-8. The cut falls between
// characters as the reader sees them (grapheme clusters): never inside a
// surrogate pair, never between a letter and its combining marks.
QString fittedFileName(const QString& cleanTitle, const QString& suffix);

// Whether `name` is one of the names the series below gives a song of
// `title`: the fitted clean title with ".m4a", or with a counter "(n).m4a".
bool isMusicFileNameOf(const QString& name, const QString& title);

// The first name of the series whose file `taken` does not report taken:
// title.m4a, title(1).m4a, title(2).m4a, ...
QString freeMusicFileName(const QString& cleanTitle,
                          const std::function<bool(const QString&)>& taken);

}  // namespace tunora::services
