// The localisation runtime: locale names, the registry of catalogues and the
// lookup behind the accessor, including its state before any load.
#include "generated/l10n/accessor_base.h"
#include "generated/l10n/intl.h"
#include "generated/l10n/message_lookup.h"
#include "generated/l10n/s.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::l10n {
namespace {

// Canonical form turns the hyphen into an underscore and upper-cases a short region, so "en-in"
// becomes "en_IN", while the four-letter "Latn" keeps its case. The short form is the lower-cased
// language part, which is why "EN" stays "EN" canonically but shortens to "en".
TEST(LocaleNames, CanonicalAndShortForms) {
    struct Row {
        QString name;
        QString canonical;
        // Empty when no language part can be taken from the name, as for "english" and the empty
        // string.
        std::optional<QString> shortForm;
    };
    const Row rows[] = {
        {u"en"_s, u"en"_s, u"en"_s},
        {u"EN"_s, u"EN"_s, u"en"_s},
        {u"es-419"_s, u"es_419"_s, u"es"_s},
        {u"en-in"_s, u"en_IN"_s, u"en"_s},
        {u"en_US"_s, u"en_US"_s, u"en"_s},
        {u"sr-Latn"_s, u"sr_Latn"_s, u"sr"_s},
        {u"fil-PH"_s, u"fil_PH"_s, u"fil"_s},
        {u"es-U"_s, u"es-U"_s, u"es"_s},  // four characters stay as they are
        {u"english"_s, u"english"_s, std::nullopt},
        {u""_s, u""_s, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(canonicalizedLocale(row.name), row.canonical);
        EXPECT_EQ(shortLocale(row.name), row.shortForm);
    }
}

TEST(LocaleNames, VerificationTriesNameThenCanonicalThenShortForm) {
    // Builds a predicate that accepts exactly one name, so each check below can succeed at only
    // one step of the search. The inner lambda copies the name because it outlives the parameter.
    const auto only = [](QString accepted) {
        return [accepted](const QString& name) { return name == accepted; };
    };
    EXPECT_EQ(verifiedLocale(u"es"_s, only(u"es"_s)), u"es"_s);
    EXPECT_EQ(verifiedLocale(u"es-419"_s, only(u"es_419"_s)), u"es_419"_s);
    EXPECT_EQ(verifiedLocale(u"ES-419"_s, only(u"es"_s)), u"es"_s);
    // Without a short form the search ends with nothing; "english" is not cut down to "en".
    EXPECT_EQ(verifiedLocale(u"english"_s, only(u"en"_s)), std::nullopt);
}

// findExact does no normalising, so case, region and separator all matter.
// findGeneratedMessagesFor is the tolerant lookup: it reduces "en_US" to "en" and returns the very
// same catalogue object.
TEST(Registry, FindsOnlyTheExactNames) {
    for (const QString& name : {u"en"_s, u"es"_s, u"hi"_s, u"it"_s, u"tr"_s, u"ur"_s}) {
        const MessageLookup* catalogue = findExact(name);
        ASSERT_NE(catalogue, nullptr) << name.toStdString();
        EXPECT_EQ(catalogue->localeName(), name);
        EXPECT_EQ(findExact(name), catalogue) << "a catalogue is made once";
    }
    for (const QString& name : {u"EN"_s, u"en_US"_s, u"en-IN"_s, u"e"_s, u""_s, u"fr"_s}) {
        EXPECT_EQ(findExact(name), nullptr) << name.toStdString();
        EXPECT_FALSE(messagesExistFor(name));
    }
    EXPECT_EQ(findGeneratedMessagesFor(u"en_US"_s), findExact(u"en"_s));
}

TEST(Registry, InitialisingAnUnknownLocaleFailsAndLeavesEnglish) {
    EXPECT_FALSE(initializeMessages(u"fr"_s));
    S s;
    s.loadLocale(AppLocale{u"fr"_s, {}, {}});
    // The accessor keeps the requested name although no French catalogue exists. A locale name is
    // therefore no proof that its texts are in use.
    EXPECT_EQ(s.localeName(), u"fr"_s);
    EXPECT_EQ(s.Home(), u"Home"_s);
    EXPECT_EQ(s.nSongs(0), u"No Songs"_s);
    EXPECT_EQ(s.nSongs(3), u"3 Songs"_s);
}

TEST(Registry, LongFormOfASupportedLanguageInstallsItsCatalogue) {
    EXPECT_TRUE(initializeMessages(u"en_US"_s));
    // Installing a catalogue and choosing the current locale are separate steps. lookupMessage
    // takes no locale argument, so the name is set before the lookups.
    setCurrentLocaleName(u"en_US"_s);
    // The first argument is returned only when the key is not found, so a distinct word there
    // tells a hit from a miss.
    EXPECT_EQ(lookupMessage(u"fallback"_s, u"Home"_s), u"Home"_s);
    EXPECT_EQ(lookupMessage(u"fallback"_s, u"Albums"_s), u"Albums"_s)
        << "catalogue-only keys are found by key";
    EXPECT_EQ(lookupMessage(u"fallback"_s, u"No_Such_Key"_s), u"fallback"_s);
}

TEST(Accessor, BeforeAnyLoadEveryTextIsEnglish) {
    S s;
    EXPECT_EQ(s.localeName(), u"en_US"_s);
    EXPECT_EQ(s.Search_Tunora(), u"Search Tunora"_s);
    EXPECT_EQ(s.nSongs(1), u"1 Song"_s);
    // Zero has no special wording here, unlike nSongs(0), which gives "No Songs".
    EXPECT_EQ(s.QueuedCount(0), u"Queued (0)"_s);
    EXPECT_FALSE(s.rightToLeft());
}

// Language, script and country are joined with underscores, leaving out missing parts. The result
// is also canonicalised: "en-IN" given whole as the language code comes out as "en_IN".
TEST(Accessor, LoadNamesTheLocaleByItsParts) {
    struct Row {
        AppLocale locale;
        QString name;
    };
    const Row rows[] = {
        {{u"es"_s, {}, {}}, u"es"_s},
        {{u"es"_s, {}, u""_s}, u"es"_s},  // a present but empty country is dropped
        {{u"es"_s, {}, u"419"_s}, u"es_419"_s},
        {{u"sr"_s, u"Latn"_s, u"RS"_s}, u"sr_Latn_RS"_s},
        {{u"en-IN"_s, {}, {}}, u"en_IN"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const std::unique_ptr<S> s = S::load(row.locale);
        EXPECT_EQ(s->localeName(), row.name);
    }
}

// Script and country are ignored, so es with MX is supported. The code itself must match exactly,
// so "es-419" placed in the language field is not.
TEST(Delegate, SupportsByLanguageCodeAlone) {
    const AppLocalizationDelegate delegate;
    EXPECT_TRUE(delegate.isSupported({u"es"_s, {}, {}}));
    EXPECT_TRUE(delegate.isSupported({u"es"_s, {}, u"MX"_s}));
    EXPECT_TRUE(delegate.isSupported({u"ur"_s, u"Arab"_s, u"PK"_s}));
    EXPECT_FALSE(delegate.isSupported({u"es-419"_s, {}, {}}));
    EXPECT_FALSE(delegate.isSupported({u"iw"_s, {}, {}}));
    EXPECT_FALSE(delegate.isSupported({u"fr"_s, {}, {}}));
    EXPECT_FALSE(delegate.shouldReload(delegate));
    EXPECT_EQ(delegate.load({u"tr"_s, {}, {}})->Home(), u"Ana Sayfa"_s);
}

// The whole setting is passed as the language code and compared as it stands, including case.
// Anything but an exact catalogue name resolves to "en", so "es-US" and "ES" do not reach Spanish.
TEST(Delegate, ResolvesTheSettingValueVerbatim) {
    const std::pair<QString, QString> rows[] = {
        {u"en"_s, u"en"_s},     {u"es"_s, u"es"_s},    {u"ur"_s, u"ur"_s}, {u"en-IN"_s, u"en"_s},
        {u"es-419"_s, u"en"_s}, {u"es-US"_s, u"en"_s}, {u"fr"_s, u"en"_s}, {u"ES"_s, u"en"_s},
    };
    for (const auto& [value, resolved] : rows) {
        EXPECT_EQ(resolveLocale({value, {}, {}}).languageCode, resolved) << value.toStdString();
    }
}

}  // namespace
}  // namespace tunora::l10n
