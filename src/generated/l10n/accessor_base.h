#pragma once

// The message accessor's runtime side, the locale delegate and the switch of
// the interface language.
//
// The interface language follows the "LANGUAGE" setting verbatim: only the
// exact values "en", "es", "hi", "it", "tr" and "ur" pick their catalogue;
// every other value ("en-IN", "es-419", "fr", ...) gives English. A key that
// the chosen catalogue lacks shows its English text. Changing the language
// re-labels every live accessor at once: each emits `changed`, which every
// property of S names as its notifier.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tunora::l10n {

// A locale as the interface sees it: a language code used verbatim (never
// split at a hyphen), with optional script and country codes. A country code
// that is present but empty differs from none (see AccessorBase::loadLocale).
struct AppLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    // The language code, then "_" and the script code, then "_" and the
    // country code, each where present.
    QString toString() const;
    bool operator==(const AppLocale&) const = default;
};

// "en", "es", "hi", "it", "tr", "ur", in this order: the first is the locale
// to which any other resolves.
const QList<AppLocale>& supportedLocales();

// The supported locale whose language code equals the requested one exactly;
// otherwise English.
AppLocale resolveLocale(const AppLocale& requested);

// Tells every accessor that the current locale name changed.
class LocaleNotifier : public QObject {
    Q_OBJECT
  public:
    static LocaleNotifier& instance();
  Q_SIGNALS:
    void localeChanged();
};

class AccessorBase : public QObject {
    Q_OBJECT
    // Known to QML's tools as the singleton's base, so that they see its
    // properties; QML never creates one.
    QML_ANONYMOUS
    // The locale name the messages follow ("en", "es", ..., or "en_US" before
    // any load). A QML binding that calls nSongs() or QueuedCount() reads
    // this too, so that it re-runs when the language changes.
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    // True for a language written right to left (Urdu): the window mirrors
    // its layout.
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)

  public:
    explicit AccessorBase(QObject* parent = nullptr);

    QString localeName() const;
    bool rightToLeft() const;

    // Makes `locale` current for every lookup: its name (the language code
    // when the country code is present but empty, else its text form) is
    // canonicalised, its catalogue installed, and the current locale name
    // set, telling every accessor when it changed. A locale without a
    // catalogue leaves every message in English.
    static void loadLocale(const AppLocale& locale);

  Q_SIGNALS:
    void changed();

  protected:
    static QString lookup(const char16_t* key, const char16_t* englishText);
    static QString countOfSongs(double howMany);
    static QString queuedCount(qint64 count);
};

class S;

// Through it the window learns which languages exist and gets an accessor
// for its locale. Holds no state.
class AppLocalizationDelegate {
  public:
    // True when the locale's language code (deprecated codes replaced by
    // current ones, "iw" by "he" for example) is one of the six; a country or
    // script code plays no part.
    bool isSupported(const AppLocale& locale) const;
    std::unique_ptr<S> load(const AppLocale& locale) const;
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

// Applies the "LANGUAGE" setting `value` to the interface: resolves it,
// loads the delegate for the result, and sets the application's default
// locale and layout direction (right to left for Urdu). A value that
// resolves to the current locale changes nothing.
void applyInterfaceLanguage(const QString& value);

}  // namespace tunora::l10n
