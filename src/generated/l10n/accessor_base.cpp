/*
 * Switches the interface language and fetches the texts shown in it. A setting value is resolved
 * to a supported locale, whose catalogue is installed and whose name becomes current; one shared
 * notifier then signals, and each accessor passes that on as its own signal. Accessors store no
 * text: each getter asks the process-wide lookup again, so a re-read after the signal gives the
 * new language.
 */
#include "generated/l10n/accessor_base.h"

#include "generated/l10n/intl.h"
#include "generated/l10n/message_lookup.h"
#include "generated/l10n/s.h"
#include "platform/core/error.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace tunora::l10n {

LocaleNotifier& LocaleNotifier::instance() {
    static LocaleNotifier notifier;
    return notifier;
}

namespace {

// The current replacements of deprecated language codes.
QString replaceDeprecatedLanguage(const QString& code) {
    // A code outside the table comes back unchanged: "iw" gives "he", "en" stays "en".
    static const QHash<QString, QString> replacements = {
        {u"in"_s, u"id"_s}, {u"iw"_s, u"he"_s}, {u"ji"_s, u"yi"_s}, {u"jw"_s, u"jv"_s}, {u"mo"_s, u"ro"_s},
    };
    return replacements.value(code, code);
}

}  // namespace

QString AppLocale::toString() const {
    QString text = languageCode;
    if (scriptCode) {
        text += u'_' + *scriptCode;
    }
    // A country code that is present but empty still adds its "_": "en" would give "en_".
    // loadLocale avoids that form.
    if (countryCode) {
        text += u'_' + *countryCode;
    }
    return text;
}

const QList<AppLocale>& supportedLocales() {
    static const QList<AppLocale> locales = {
        {u"en"_s, {}, {}}, {u"es"_s, {}, {}}, {u"hi"_s, {}, {}},
        {u"it"_s, {}, {}}, {u"tr"_s, {}, {}}, {u"ur"_s, {}, {}},
    };
    return locales;
}

AppLocale resolveLocale(const AppLocale& requested) {
    for (const AppLocale& supported : supportedLocales()) {
        if (supported.languageCode == requested.languageCode) {
            return supported;
        }
    }
    // The fallback depends on the list's order, so English must stay first.
    return supportedLocales().front();
}

AccessorBase::AccessorBase(QObject* parent) : QObject(parent) {
    // Connects signal to signal. With this object as receiver, Qt drops the connection when the
    // accessor is destroyed.
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &AccessorBase::changed);
}

QString AccessorBase::localeName() const { return currentLocaleName(); }

bool AccessorBase::rightToLeft() const { return QLocale(currentLocaleName()).textDirection() == Qt::RightToLeft; }

void AccessorBase::loadLocale(const AppLocale& locale) {
    const QString name =
        (locale.countryCode && locale.countryCode->isEmpty()) ? locale.languageCode : locale.toString();
    const QString canonical = canonicalizedLocale(name);
    initializeMessages(canonical);
    // Compare before setting the name, or the two would always be equal. The signal comes last
    // because directly connected slots may re-read their messages at once and must find the new
    // catalogue and name in place.
    const bool changedName = currentLocaleName() != canonical;
    setCurrentLocaleName(canonical);
    if (changedName) {
        Q_EMIT LocaleNotifier::instance().localeChanged();
    }
}

QString AccessorBase::lookup(const char16_t* key, const char16_t* englishText) {
    return lookupMessage(QString::fromUtf16(englishText), QString::fromUtf16(key)).value_or(QString());
}

QString AccessorBase::countOfSongs(double howMany) {
    // No English text is passed, so an empty result means that neither a catalogue nor an entry
    // was found. Only then is the English form built: 0 gives "No Songs", 1 gives "1 Song", 5
    // gives "5 Songs".
    if (std::optional<QString> text = lookupMessage(std::nullopt, u"nSongs"_s, howMany)) {
        return *text;
    }
    return pluralChoice(howMany, u"No Songs"_s, u"1 Song"_s, countText(howMany) + u" Songs"_s);
}

QString AccessorBase::queuedCount(qint64 count) {
    const QString english = u"Queued ("_s + QString::number(count) + u')';
    return lookupMessage(english, u"QueuedCount"_s, static_cast<double>(count)).value_or(english);
}

bool AppLocalizationDelegate::isSupported(const AppLocale& locale) const {
    const QString language = replaceDeprecatedLanguage(locale.languageCode);
    for (const AppLocale& supported : supportedLocales()) {
        // Both sides go through the replacement, so an old and a new code for one language match
        // whichever of them the list holds.
        if (replaceDeprecatedLanguage(supported.languageCode) == language) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<S> AppLocalizationDelegate::load(const AppLocale& locale) const { return S::load(locale); }

void applyInterfaceLanguage(const QString& value) {
    const AppLocale resolved = resolveLocale(AppLocale{value, {}, {}});
    const AppLocalizationDelegate delegate;
    if (delegate.isSupported(resolved)) {
        AccessorBase::loadLocale(resolved);
    }
    const QLocale qtLocale(resolved.languageCode);
    QLocale::setDefault(qtLocale);
    // The cast gives null without an application object or with a plain QCoreApplication; the
    // layout direction is then left alone.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QGuiApplication::setLayoutDirection(qtLocale.textDirection());
    }
}

S* S::maybeOf(const QObject* context) {
    QQmlEngine* engine = context == nullptr ? nullptr : qmlEngine(context);
    if (engine == nullptr) {
        return nullptr;
    }
    // The id is looked up once and kept, so the QML module must be registered before a call first
    // gets this far.
    static const int typeId = qmlTypeId("Tunora.L10n", 1, 0, "S");
    return typeId < 0 ? nullptr : engine->singletonInstance<S*>(typeId);
}

S& S::of(const QObject* context) {
    S* accessor = maybeOf(context);
    if (accessor == nullptr) {
        throw ProgramError(u"S::of: no message accessor above this object"_s);
    }
    return *accessor;
}

}  // namespace tunora::l10n
