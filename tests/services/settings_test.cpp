/*
 * Checks the settings service over the SETTINGS box: the country and language tables, defaults,
 * setters, stored values of a wrong kind or range, the start-up removal, restores and the request
 * context. Most tests put raw JSON values into the box, build a SettingsManager on it and compare
 * what its getters give with the rows of the shared tables. Asynchronous writes are driven to
 * their end with run(), while the plain setters are read back at once. Where a value must be shown
 * to have reached the file, the box goes through reopen() before it is read again.
 */
#include "services/settings/client_link.h"
#include "services/settings/settings_manager.h"
#include "services_test_kit.h"

#include "platform/json/json.h"
#include "support/event_loop.h"

#include <QSet>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::NotificationCount;
using tunora::test::run;

class SettingsTest : public test::ServicesTest {
  protected:
    larder::Box& settingsBox() { return box(u"SETTINGS"_s); }
};

// The table's own row of the code.
NameValueRow row(const List& table, const char* value) {
    // The map taken from the found value must still be the table's own object: the tests below
    // compare it with identical(), so an equal copy would fail them.
    return findRow(table, QString::fromUtf8(value)).toMap();
}

// The sizes and a few fixed positions pin both tables, so adding, removing or moving a row means
// changing the numbers here: 110 countries, 83 languages, India at 38 and Korean at 82, the last
// index.
TEST(NameValueTables, AreExactSharedAndWithoutRepeats) {
    EXPECT_EQ(countries().size(), 110);
    EXPECT_EQ(languages().size(), 83);
    for (const List* table : {&countries(), &languages()}) {
        // A set drops repeats, so if two rows had the same code it would end up smaller than the
        // table.
        QSet<QString> values;
        for (const Value& entry : *table) {
            // The whole key list is compared, so a row with a further key fails as well as one
            // that lacks a key.
            EXPECT_EQ(entry.toMap().keys(), (QStringList{u"name"_s, u"value"_s}));
            values.insert(entry[u"value"_s].toText());
        }
        EXPECT_EQ(values.size(), table->size());
    }
    EXPECT_EQ(countries()[0], json(R"({"name": "Algeria", "value": "DZ"})"));
    EXPECT_EQ(languages()[82], json(R"({"name": "한국어", "value": "ko"})"));

    struct Case {
        const List& table;
        const char* value;
        const char* name;  // nullptr: no row
    };
    // Codes match exactly: "IN" finds India but "in" finds nothing. Hebrew stands under "iw" and
    // Brazilian Portuguese under plain "pt", so the codes "he" and "pt-BR" have no row.
    const Case cases[] = {
        {countries(), "IN", "India"},        {countries(), "US", "United States"},
        {countries(), "in", nullptr},        {languages(), "en-IN", "English (India)"},
        {languages(), "en", "English (US)"}, {languages(), "iw", "עברית"},
        {languages(), "uz", "O‘zbek"},       {languages(), "pt", "Português (Brasil)"},
        {languages(), "sr-Latn", "Srpski"},  {languages(), "he", nullptr},
        {languages(), "pt-BR", nullptr},
    };
    for (const Case& c : cases) {
        const Value found = findRow(c.table, QString::fromUtf8(c.value));
        // Reading the name of a null result gives a null value again, so a missing row compares
        // equal to Value() without a branch of its own.
        EXPECT_EQ(found[u"name"_s], c.name ? Value(c.name) : Value()) << c.value;
    }
    // A lookup by a number is allowed and matches nothing, since the codes are texts.
    EXPECT_TRUE(findRow(countries(), 5).isNull());

    // Every reader gets the same row objects.
    EXPECT_TRUE(identical(findRow(countries(), u"IN"_s), countries()[38]));
    EXPECT_EQ(countries()[38][u"name"_s], Value(u"India"_s));
}

TEST_F(SettingsTest, AnEmptyBoxGivesTheDefaults) {
    const SettingsManager settings;
    EXPECT_EQ(settings.themeMode(), ThemeMode::System);
    EXPECT_TRUE(settings.language().identical(row(languages(), "en-IN")));
    EXPECT_EQ(settings.language()[u"name"_s], Value(u"English (India)"_s));
    EXPECT_TRUE(settings.location().identical(row(countries(), "IN")));
    EXPECT_EQ(settings.location()[u"name"_s], Value(u"India"_s));
    EXPECT_TRUE(settings.autofetchSongs());
    EXPECT_EQ(settings.streamingQuality(), AudioQuality::High);
    EXPECT_EQ(settings.downloadQuality(), AudioQuality::High);
    EXPECT_FALSE(settings.loudnessEnabled());
    EXPECT_EQ(settings.loudnessTargetGain(), 0.0);
    // Checked after the getters on purpose: reading a default must not write it into the box, or a
    // backup would carry values that nobody chose.
    EXPECT_TRUE(settings.settings().isEmpty());
    // The two text forms differ: qualityName gives the bare name, toString puts the type in front.
    EXPECT_EQ(qualityName(AudioQuality::Low), u"low"_s);
    EXPECT_EQ(toString(AudioQuality::High), u"AudioQuality.high"_s);
}

TEST_F(SettingsTest, EverySetterStoresItsValueAndNotifies) {
    {
        SettingsManager settings;
        // The counter has to be attached before the first setter, as it counts from here on.
        const NotificationCount notified(settings);
        settings.setStreamingQuality(AudioQuality::Low);
        settings.setDownloadQuality(AudioQuality::Low);
        settings.setAutofetchSongs(false);
        settings.setLanguage(row(languages(), "de"));
        settings.setLocation(row(countries(), "US"));
        // Five setter calls give five notifications, so none is merged with another or sent twice.
        EXPECT_EQ(notified.count(), 5);
        EXPECT_EQ(settings.streamingQuality(), AudioQuality::Low);
        EXPECT_FALSE(settings.autofetchSongs());
        EXPECT_TRUE(settings.language().identical(row(languages(), "de")));
        // The box holds the new values before the writes reach the file.
        EXPECT_EQ(Value(settings.settings()),
                  json(R"({"AUTOFETCH_SONGS": false, "DOWNLOAD_QUALITY": 1,
            "LANGUAGE": "de", "LOCATION": "US", "STREAMING_QUALITY": 1})"));
        // A map without a code cannot be stored. The error comes from the call itself, with no
        // task to run.
        EXPECT_THROW(settings.setLanguage(Map{{u"name"_s, u"Nothing"_s}}), ProgramError);
    }

    // The first manager is gone by now, so the new one can get these values from nowhere but the
    // reopened box.
    reopen(u"SETTINGS"_s);
    const SettingsManager reread;
    EXPECT_EQ(reread.streamingQuality(), AudioQuality::Low);
    EXPECT_EQ(reread.downloadQuality(), AudioQuality::Low);
    EXPECT_FALSE(reread.autofetchSongs());
    EXPECT_TRUE(reread.language().identical(row(languages(), "de")));
    EXPECT_TRUE(reread.location().identical(row(countries(), "US")));

    SettingsManager again;
    again.setStreamingQuality(AudioQuality::High);
    reopen(u"SETTINGS"_s);
    // High is also the default, but the box held Low before, so reading High shows that the second
    // write replaced the first in the file.
    EXPECT_EQ(SettingsManager().streamingQuality(), AudioQuality::High);
}

TEST_F(SettingsTest, StoredValuesThatFitNothingTakeTheDefault) {
    // One row holds the content of the box and the eight values that the getters must then give.
    // Language and location are named by the code of the expected table row.
    struct Case {
        const char* name;
        const char* stored;  // JSON of the settings box
        ThemeMode theme;
        const char* language;
        const char* location;
        bool autofetch;
        AudioQuality streaming;
        AudioQuality download;
        bool loudness;
        double gain;
    };
    // A fallback is decided key by key. Positions 3 for the theme and 2 for a quality lie just
    // past the end, and -1 lies before the start. Kinds are strict too: 1.0 and true are not
    // position 1, and the integer 1 is not a switch that is on. The gain is the exception, where
    // the integer 3 reads as 3.0.
    const Case cases[] = {
        {"fitting values",
         R"({"THEME_MODE": 2, "LANGUAGE": "fr", "LOCATION": "GB", "AUTOFETCH_SONGS": false,
            "STREAMING_QUALITY": 1, "DOWNLOAD_QUALITY": 1, "LOUDNESS_ENABLED": true, "LOUDNESS_TARGET_GAIN": 2.5})",
         ThemeMode::Dark, "fr", "GB", false, AudioQuality::Low, AudioQuality::Low, true, 2.5},
        {"an integer gain", R"({"THEME_MODE": 1, "LOUDNESS_TARGET_GAIN": 3})", ThemeMode::Light,
         "en-IN", "IN", true, AudioQuality::High, AudioQuality::High, false, 3.0},
        {"codes no row has", R"({"LANGUAGE": "he", "LOCATION": "XX"})", ThemeMode::System, "en-IN",
         "IN", true, AudioQuality::High, AudioQuality::High, false, 0.0},
        {"positions out of range",
         R"({"THEME_MODE": 3, "STREAMING_QUALITY": 2, "DOWNLOAD_QUALITY": -1})", ThemeMode::System,
         "en-IN", "IN", true, AudioQuality::High, AudioQuality::High, false, 0.0},
        {"values of other kinds", R"({"THEME_MODE": "dark", "LANGUAGE": 7, "LOCATION": ["US"],
            "AUTOFETCH_SONGS": "no", "STREAMING_QUALITY": 1.0, "DOWNLOAD_QUALITY": true, "LOUDNESS_ENABLED": 1,
            "LOUDNESS_TARGET_GAIN": "loud"})",
         ThemeMode::System, "en-IN", "IN", true, AudioQuality::High, AudioQuality::High, false,
         0.0},
        {"nulls", R"({"LANGUAGE": null, "AUTOFETCH_SONGS": null, "STREAMING_QUALITY": null})",
         ThemeMode::System, "en-IN", "IN", true, AudioQuality::High, AudioQuality::High, false,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box. Without the clearing, a key left by an earlier case would stand
        // in for a default in a later one.
        run(settingsBox().clear());
        for (const Map::Entry& entry : json(c.stored).toMap()) {
            run(settingsBox().put(entry.first, entry.second));
        }
        // Built after the writes, so the test does not depend on a living manager noticing changes
        // made directly in the box.
        const SettingsManager settings;
        EXPECT_EQ(settings.themeMode(), c.theme);
        EXPECT_TRUE(settings.language().identical(row(languages(), c.language)));
        EXPECT_TRUE(settings.location().identical(row(countries(), c.location)));
        EXPECT_EQ(settings.autofetchSongs(), c.autofetch);
        EXPECT_EQ(settings.streamingQuality(), c.streaming);
        EXPECT_EQ(settings.downloadQuality(), c.download);
        EXPECT_EQ(settings.loudnessEnabled(), c.loudness);
        EXPECT_EQ(settings.loudnessTargetGain(), c.gain);
    }
}

// What start-up removes before it builds the client: the stored values
// that would break it, so that they read as on a first start. Fit values
// and every other key stay.
TEST_F(SettingsTest, UnfitStoredSettingsAreRemovedAtStartUp) {
    struct Case {
        const char* name;
        const char* stored;  // JSON of the settings box
        QStringList removed;
    };
    // Three keys are examined, so THEME_MODE 9 stays although no theme has that position. The last
    // case stores the keys in another order than it expects them back: the report runs visitor id,
    // language, location, whatever the order in the box. A space, as in "a b", is enough to make a
    // visitor id unfit.
    const Case cases[] = {
        {"all fit",
         R"({"VISITOR_ID": "CgtWaXNpdG9y", "LANGUAGE": "hi", "LOCATION": "US", "THEME_MODE": 9})",
         {}},
        {"none stored", R"({"AUTOFETCH_SONGS": false})", {}},
        {"a visitor id with a line break",
         R"({"VISITOR_ID": "a\r\nX-Evil: 1", "LANGUAGE": "hi"})",
         {u"VISITOR_ID"_s}},
        {"a visitor id with a control character",
         R"({"VISITOR_ID": "a\u0001"})",
         {u"VISITOR_ID"_s}},
        {"a visitor id that is a list", R"({"VISITOR_ID": ["a"]})", {u"VISITOR_ID"_s}},
        {"all three unfit",
         R"({"LOCATION": "in", "VISITOR_ID": "a b", "LANGUAGE": "he"})",
         {u"VISITOR_ID"_s, u"LANGUAGE"_s, u"LOCATION"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(settingsBox().clear());
        // Kept as a map because the same entries are needed twice, first to fill the box and later
        // to ask which keys are left.
        const Map stored = json(c.stored).toMap();
        for (const Map::Entry& entry : stored) {
            run(settingsBox().put(entry.first, entry.second));
        }
        QStringList removed;
        for (const SettingFault& fault : run(removeUnfitSettings())) {
            removed << fault.key;
            // The wording of a fault is left open; it just has to say something.
            EXPECT_FALSE(fault.fault.isEmpty());
        }
        EXPECT_EQ(removed, c.removed);
        for (const Map::Entry& entry : stored) {
            // This works in both directions: a key listed as removed must be gone, and any other
            // stored key must still be there.
            EXPECT_EQ(settingsBox().containsKey(entry.first), !c.removed.contains(entry.first))
                << entry.first.toStdString();
        }
        // Counts the entries after reopening. In the line break case two are stored and one is
        // removed, so one must remain.
        EXPECT_EQ(reopen(u"SETTINGS"_s).length(), stored.size() - c.removed.size())
            << "in the file too";
    }
}

TEST_F(SettingsTest, ARestoreWritesEveryKeyAndNotifiesWithTheRestoredValues) {
    // Written before the restore and absent from the restored map. It turns up in the backup
    // further down, which shows that a restore merges into the box and does not empty it first.
    run(settingsBox().put(u"VISITOR_ID"_s, u"V1"_s));
    SettingsManager settings;
    QStringList seen;
    // The listener reads the location while it is being notified. A single "United States" in the
    // list therefore means one call for the whole restore, made after the values were written.
    settings.addListener([&] { seen << settings.location()[u"name"_s].toText(); });

    run(settings.setSettings(
        json(R"({"LOCATION": "US", "THEME_MODE": 1, "SOME_FUTURE_KEY": {"a": [1]},
        "DEVUDUV_AUTH": "x"})")
            .toMap()));
    EXPECT_EQ(seen, QStringList{u"United States"_s});
    EXPECT_TRUE(settings.location().identical(row(countries(), "US")));
    EXPECT_EQ(settings.themeMode(), ThemeMode::Light);

    // The backup map is the whole box in key order, keys this service does not know included.
    const Value expected =
        json(R"({"DEVUDUV_AUTH": "x", "LOCATION": "US", "SOME_FUTURE_KEY": {"a": [1]},
        "THEME_MODE": 1, "VISITOR_ID": "V1"})");
    EXPECT_EQ(Value(settings.settings()), expected);
    // The key lists are compared separately so that the order counts too.
    EXPECT_EQ(settings.settings().keys(), expected.toMap().keys());
    reopen(u"SETTINGS"_s);
    EXPECT_EQ(Value(SettingsManager().settings()), expected);
}

TEST_F(SettingsTest, AFailedRestoreKeepsWhatWasWrittenAndStillReadsIt) {
    SettingsManager settings;
    const NotificationCount notified(settings);
    // The entries are written in the order given here, and the store refuses the key of 300
    // characters. So LOCATION is written, the second entry throws and THEME_MODE is not reached.
    Map entries{{u"LOCATION"_s, u"FR"_s}, {QString(300, u'k'), true}, {u"THEME_MODE"_s, 2}};
    EXPECT_THROW(run(settings.setSettings(entries)), larder::LarderError);
    EXPECT_TRUE(settings.location().identical(row(countries(), "FR")));
    EXPECT_EQ(settings.themeMode(), ThemeMode::System);
    // The error does not swallow the notification: one is still sent, because the location has
    // changed by then.
    EXPECT_EQ(notified.count(), 1);
}

TEST_F(SettingsTest, TheRequestContextCarriesTheChosenLanguageAndLocation) {
    const auto client = makeClient();
    answer(u"browse"_s, json("{}"));
    // The manager is given a link to the client, through which a changed language or location
    // reaches the client's request context.
    SettingsManager settings(refreshContextOf(*client));
    // Sends one browse request and picks the language (hl) and country (gl) out of the body that
    // arrived at the fake service, so the check covers what is really sent and not just what the
    // client holds.
    const auto sentContext = [&] {
        const std::size_t before = service.requestsTo(u"/youtubei/v1/browse"_s).size();
        run(client->sendRequest(u"browse"_s, Map{{u"browseId"_s, u"FEmusic_home"_s}}));
        const auto requests = service.requestsTo(u"/youtubei/v1/browse"_s);
        // Exactly one request must have been added, or back() could be an older one with the
        // former context.
        EXPECT_EQ(requests.size(), before + 1);
        const Value body = parseJson(QByteArrayView(requests.back().body));
        return Value(Map{{u"hl"_s, body[u"context"_s][u"client"_s][u"hl"_s]},
                         {u"gl"_s, body[u"context"_s][u"client"_s][u"gl"_s]}});
    };
    EXPECT_EQ(sentContext(), json(R"({"hl": "en-IN", "gl": "IN"})"));

    settings.setLanguage(row(languages(), "tr"));
    settings.setLocation(row(countries(), "TR"));
    // Nothing is awaited between the setters and this request, so a new choice must hold for the
    // very next request. The restore below has to do the same.
    EXPECT_EQ(sentContext(), json(R"({"hl": "tr", "gl": "TR"})"));

    run(settings.setSettings(json(R"({"LANGUAGE": "ur", "LOCATION": "PK"})").toMap()));
    EXPECT_EQ(sentContext(), json(R"({"hl": "ur", "gl": "PK"})"));
}

}  // namespace
}  // namespace tunora::services
