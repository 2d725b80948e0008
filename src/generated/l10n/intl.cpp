/*
 * Works out locale names and plural forms for the message lookups. The name helpers are pure
 * functions, while the current locale name and the plural rules last used sit in function-local
 * statics without locks. A plural choice reads the current name, gets the rules for it and maps
 * ICU's keyword to one of the three forms a message has.
 */
#include "generated/l10n/intl.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tunora::l10n {

namespace {

bool isSeparator(QChar c) { return c == u'-' || c == u'_'; }

// The position of a "-" or "_" at the third or fourth character, or -1.
qsizetype separatorAt(const QString& name) {
    // Index 2 serves two-letter languages ("en-IN") and index 3 three-letter ones ("fil-PH"). The
    // size checks keep short names from being read past their end.
    if (name.size() > 2 && isSeparator(name[2])) {
        return 2;
    }
    if (name.size() > 3 && isSeparator(name[3])) {
        return 3;
    }
    return -1;
}

std::optional<QString>& currentName() {
    static std::optional<QString> name;
    return name;
}

struct CachedRules {
    QString localeName;
    std::unique_ptr<icu::PluralRules> rules;  // null: the language has no rules
};

CachedRules& cachedRules() {
    static CachedRules cache;
    return cache;
}

const icu::PluralRules* rulesFor(const QString& localeName) {
    CachedRules& cache = cachedRules();
    // Only rules that were built count as a hit; after a failure the next call tries again. The
    // returned pointer belongs to the cache and dies when another locale's rules replace them, so
    // callers must not keep it.
    if (cache.rules && cache.localeName == localeName) {
        return cache.rules.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status)) {
        rules.reset();
    }
    cache.localeName = localeName;
    cache.rules = std::move(rules);
    return cache.rules.get();
}

// The limit converts to 2^63 as a double, so the strict comparison keeps out values that would
// overflow the cast to qint64 in countText.
bool isWhole(double value) {
    return std::isfinite(value) && value == std::floor(value) &&
           std::fabs(value) < static_cast<double>(std::numeric_limits<qint64>::max());
}

}  // namespace

QString canonicalizedLocale(const QString& name) {
    if (name.size() <= 4) {
        return name;
    }
    const qsizetype at = separatorAt(name);
    if (at < 0) {
        return name;
    }
    QString region = name.mid(at + 1);
    // Only the region's case changes, and everything after the first separator counts as region:
    // "sr-Latn-RS" gives "sr_Latn-RS".
    if (region.size() < 4) {
        region = region.toUpper();
    }
    return name.left(at) + u'_' + region;
}

std::optional<QString> shortLocale(const QString& name) {
    const qsizetype at = separatorAt(name);
    if (at >= 0) {
        return name.left(at).toLower();
    }
    if (name.size() == 2 || name.size() == 3) {
        return name.toLower();
    }
    return std::nullopt;
}

std::optional<QString> verifiedLocale(const QString& name, const std::function<bool(const QString&)>& test) {
    // Goes from the most exact form to the most general and returns the form that passed, not the
    // name given. With "en" the only name accepted, "en_US" fails twice and then gives "en".
    if (test(name)) {
        return name;
    }
    const QString canonical = canonicalizedLocale(name);
    if (test(canonical)) {
        return canonical;
    }
    const std::optional<QString> language = shortLocale(name);
    if (language && test(*language)) {
        return language;
    }
    return std::nullopt;
}

QString currentLocaleName() { return currentName().value_or(QStringLiteral("en_US")); }

void setCurrentLocaleName(const QString& name) { currentName() = name; }

PluralCategory pluralCategory(double howMany, const QString& localeName) {
    const icu::PluralRules* rules = rulesFor(localeName);
    if (rules == nullptr) {
        return PluralCategory::Other;
    }
    // A whole count reaches ICU as a number without visible decimals, so
    // 2.0 is judged as the integer 2.
    const icu::UnicodeString keyword = rules->select(howMany);
    if (keyword == icu::UnicodeString(u"zero")) return PluralCategory::Zero;
    if (keyword == icu::UnicodeString(u"one")) return PluralCategory::One;
    if (keyword == icu::UnicodeString(u"two")) return PluralCategory::Two;
    if (keyword == icu::UnicodeString(u"few")) return PluralCategory::Few;
    if (keyword == icu::UnicodeString(u"many")) return PluralCategory::Many;
    return PluralCategory::Other;
}

QString pluralChoice(double howMany, const QString& zero, const QString& one, const QString& other) {
    // Exactly 0 and 1 are settled before the language's rules are asked. English puts 0 in the
    // category Other, so without this step it would never get its own zero form.
    if (howMany == 0) {
        return zero;
    }
    if (howMany == 1) {
        return one;
    }
    switch (pluralCategory(howMany, currentLocaleName())) {
        case PluralCategory::Zero: return zero;
        case PluralCategory::One: return one;
        default: return other;
    }
}

QString countText(double howMany) {
    if (isWhole(howMany)) {
        return QString::number(static_cast<qint64>(howMany));
    }
    // Fifteen significant digits hide binary rounding: 2.5 gives "2.5", and 0.1 + 0.2 gives "0.3".
    return QString::number(howMany, 'g', 15);
}

}  // namespace tunora::l10n
