#pragma once

// The localisation runtime: locale names, their canonical and short forms,
// the process-wide current locale and the plural rules.
//
// A locale name is the text form of a locale: the language code, then "_"
// and a script or country code where there is one ("en", "es_419",
// "sr_Latn"). Nothing here fails: an unknown or malformed name simply
// matches nothing.

#include <QString>

#include <functional>
#include <optional>

namespace tunora::l10n {

// A name of at most four characters stays as it is; otherwise, when a "-" or
// "_" stands at the third or fourth position, the part before it, "_" and the
// part after it (upper-cased when shorter than four characters): "es-419"
// gives "es_419", "en-in" gives "en_IN", "sr-Latn" gives "sr_Latn".
QString canonicalizedLocale(const QString& name);

// The language part of a name: the part before a "-" or "_" at the third or
// fourth position, lower-cased; a name of two or three characters
// lower-cased; otherwise none.
std::optional<QString> shortLocale(const QString& name);

// The name itself when it passes `test`; otherwise its canonical form when
// that passes; otherwise its short form when that passes; otherwise none.
std::optional<QString> verifiedLocale(const QString& name, const std::function<bool(const QString&)>& test);

// The locale name that message lookups use: set by S::load; "en_US" until
// then.
QString currentLocaleName();
void setCurrentLocaleName(const QString& name);

enum class PluralCategory { Zero, One, Two, Few, Many, Other };

// The CLDR plural category of `howMany` in the language of `localeName`
// (ICU's rules; a language without rules gives Other). The rules of the last
// locale asked for are kept.
PluralCategory pluralCategory(double howMany, const QString& localeName);

// The plural choice of a counted message: 0 gives `zero`, 1 gives `one`, any
// other count the form of its category in the current locale's language
// (Zero → zero, One → one, every other category → other).
QString pluralChoice(double howMany, const QString& zero, const QString& one, const QString& other);

// The count as the messages write it: decimal digits, a whole number without
// a fraction.
QString countText(double howMany);

}  // namespace tunora::l10n
