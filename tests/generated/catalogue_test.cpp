// The six catalogues: their key sets, the getters of the accessor, and the
// texts the interface shows in each language.
#include "generated/l10n/accessor_base.h"
#include "generated/l10n/message_lookup.h"
#include "generated/l10n/s.h"

#include <QMetaProperty>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::l10n {
namespace {

// The messages that screens read: a getter each, plus the two counted ones.
const QStringList kScreenKeys = {
    u"About"_s,
    u"Add_To_Favourites"_s,
    u"Add_To_Library"_s,
    u"Add_To_Playlist"_s,
    u"Add_To_Queue"_s,
    u"Album"_s,
    u"Artists"_s,
    u"Autofetch_Songs"_s,
    u"Backup"_s,
    u"Backup_And_Restore"_s,
    u"Backup_Failed"_s,
    u"Backup_Success"_s,
    u"Cancel"_s,
    u"Check_For_Update"_s,
    u"Confirm"_s,
    u"Confirm_Delete_All_Message"_s,
    u"Could_Not_Be_Played"_s,
    u"Country"_s,
    u"Create"_s,
    u"Create_Playlist"_s,
    u"Delete_All_Songs"_s,
    u"Delete_Item_Message"_s,
    u"Delete_Playback_History"_s,
    u"Delete_Playback_History_Confirm_Message"_s,
    u"Delete_Search_History"_s,
    u"Delete_Search_History_Confirm_Message"_s,
    u"Deleting_Songs"_s,
    u"Download"_s,
    u"DOwnload_Quality"_s,
    u"Download_Started"_s,
    u"Downloading"_s,
    u"Downloads"_s,
    u"Enable_Playback_History"_s,
    u"Enable_Search_History"_s,
    u"Favourites"_s,
    u"FileNotFound"_s,
    u"Go_To_Downloads"_s,
    u"History"_s,
    u"Home"_s,
    u"Import"_s,
    u"Import_Playlist"_s,
    u"In_Progress"_s,
    u"Language"_s,
    u"No"_s,
    u"No_Favourites"_s,
    u"No_Internet_Connection"_s,
    u"nSongs"_s,
    u"Personalised_Content"_s,
    u"Page_Not_Found"_s,
    u"Play_Next"_s,
    u"Playback_History_Deleted"_s,
    u"Playlist_Name"_s,
    u"Playlist_Not_Available"_s,
    u"Progress"_s,
    u"Queued"_s,
    u"QueuedCount"_s,
    u"Remove"_s,
    u"Remove_From_Favourites"_s,
    u"Remove_From_Library"_s,
    u"Remove_Message"_s,
    u"Rename"_s,
    u"Rename_Playlist"_s,
    u"Restore"_s,
    u"Restore_Failed_A_Device"_s,
    u"Restore_Failed_A_Pipe"_s,
    u"Restore_Failed_Cut_Short"_s,
    u"Restore_Failed_Damaged"_s,
    u"Restore_Failed_Not_A_Backup"_s,
    u"Restore_Failed_Not_A_File"_s,
    u"Restore_Failed_Too_Large"_s,
    u"Restore_Failed_Unreadable"_s,
    u"Restore_Stopped_Page_Closed"_s,
    u"Restore_Success_Settings_Left_Out"_s,
    u"Restore_Failed"_s,
    u"Restore_Missing_Songs"_s,
    u"Restore_Success"_s,
    u"Restoring_Missing_Songs"_s,
    u"Retry"_s,
    u"Save"_s,
    u"Saved"_s,
    u"Search_History_Deleted"_s,
    u"Search_Tunora"_s,
    u"Select_Backup"_s,
    u"Settings"_s,
    u"Share"_s,
    u"Show_Less"_s,
    u"Show_More"_s,
    u"Songs"_s,
    u"Songs_Will_Start_Playing_Soon"_s,
    u"Spotify_Import_Unavailable"_s,
    u"Start_Radio"_s,
    u"Streaming_Quality"_s,
    u"Translate_Lyrics"_s,
    u"Next_Up"_s,
    u"Yes"_s,
    u"DEVuduv"_s,
};

// The messages that only the catalogues hold.
const QStringList kCatalogueOnlyKeys = {
    u"Albums"_s,
    u"App_Folder"_s,
    u"Appearence"_s,
    u"Audio_And_Playback"_s,
    u"Battery_Optimisation_message"_s,
    u"Battery_Optimisation_title"_s,
    u"Bug_Report"_s,
    u"Content"_s,
    u"Contributors"_s,
    u"Copied_To_Clipboard"_s,
    u"Developer"_s,
    u"Donate"_s,
    u"Donate_Message"_s,
    u"Done"_s,
    u"Dynamic_Colors"_s,
    u"Enable_Equalizer"_s,
    u"Enter_Visitor_Id"_s,
    u"Equalizer"_s,
    u"Feature_Request"_s,
    u"Google_Account"_s,
    u"High"_s,
    u"Loudness_And_Equalizer"_s,
    u"Loudness_Enhancer"_s,
    u"Low"_s,
    u"Name"_s,
    u"Organisation"_s,
    u"Payment_Methods"_s,
    u"Playlists"_s,
    u"Remove_All_History_Message"_s,
    u"Remove_From_DEVuduv_Message"_s,
    u"Reset_Visitor_Id"_s,
    u"Search_Settings"_s,
    u"Shuffle"_s,
    u"Skip_Silence"_s,
    u"Sleep_Timer"_s,
    u"Source_Code"_s,
    u"Subscriptions"_s,
    u"Telegram"_s,
    u"Theme_Mode"_s,
    u"Tunora"_s,
    u"Version"_s,
    u"Visitor_Id"_s,
    u"Window_Effect"_s,
};

// What Spanish, Hindi, Turkish and Urdu leave to English.
const QStringList kLeftToEnglish = {
    u"App_Folder"_s,
    u"Autofetch_Songs"_s,
    u"Backup_Failed"_s,
    u"Backup_Success"_s,
    u"Confirm_Delete_All_Message"_s,
    u"Delete_All_Songs"_s,
    u"Deleting_Songs"_s,
    u"Download_Started"_s,
    u"Downloading"_s,
    u"FileNotFound"_s,
    u"Go_To_Downloads"_s,
    u"In_Progress"_s,
    u"No_Internet_Connection"_s,
    u"Playlist_Not_Available"_s,
    u"Queued"_s,
    u"QueuedCount"_s,
    u"Restore_Failed"_s,
    u"Restore_Missing_Songs"_s,
    u"Restore_Success"_s,
    u"Restoring_Missing_Songs"_s,
    u"Retry"_s,
    u"Save"_s,
    u"Share"_s,
    u"Translate_Lyrics"_s,
};

// Duplicates collapse here, so comparing sets alone would hide a key listed twice. The tests
// therefore check list sizes beside the set comparisons.
QSet<QString> setOf(const QStringList& keys) { return QSet<QString>(keys.begin(), keys.end()); }

// An unknown language gives an empty set instead of a null dereference, so a missing catalogue
// shows up as a failed comparison and the remaining languages are still checked.
QSet<QString> keysOf(const QString& language) {
    const MessageLookup* catalogue = findExact(language);
    return catalogue ? setOf(catalogue->keys()) : QSet<QString>{};
}

// English and Italian must hold the full union of both key lists. Spanish, Hindi, Turkish and Urdu
// must hold that union less the 24 keys of kLeftToEnglish, no more and no fewer, so translating
// one of those 24 means taking it out of that list and raising the expected size below.
TEST(Catalogues, KeySetsAreTheDocumentedOnes) {
    const QSet<QString> english = setOf(kScreenKeys) + setOf(kCatalogueOnlyKeys);
    ASSERT_EQ(kScreenKeys.size(), 96);
    ASSERT_EQ(kCatalogueOnlyKeys.size(), 43);
    // 96 + 43 = 139 holds only if no key repeats within a list and none stands in both. A new
    // message changes this total and the size of the list it joins.
    ASSERT_EQ(english.size(), 139);
    EXPECT_EQ(keysOf(u"en"_s), english);
    EXPECT_EQ(keysOf(u"it"_s), english);
    for (const QString& language : {u"es"_s, u"hi"_s, u"tr"_s, u"ur"_s}) {
        EXPECT_EQ(keysOf(language), english - setOf(kLeftToEnglish)) << language.toStdString();
        // Set subtraction silently ignores a key that English lacks. A misspelt entry in
        // kLeftToEnglish would leave 139 - 23 = 116 keys in the difference above, and this size of
        // 115 would expose it.
        EXPECT_EQ(keysOf(language).size(), 115);
    }
}

// Ties three things together by key: the list of screen messages, the properties of S and the
// English catalogue. Each getter carries its own English text for use when no catalogue is loaded,
// so that copy has to equal the catalogue's text or the wording would depend on whether a load had
// happened.
TEST(Catalogues, EveryScreenMessageHasAGetterCarryingTheEnglishText) {
    QSet<QString> expected = setOf(kScreenKeys);
    // The two counted messages take a number, so they are called as methods and cannot be
    // properties. That leaves 96 - 2 = 94 getters.
    expected.remove(u"nSongs"_s);
    expected.remove(u"QueuedCount"_s);
    EXPECT_EQ(setOf(getterKeys()), expected);
    // The set comparison above would accept a key returned twice by getterKeys(); the size does
    // not.
    ASSERT_EQ(getterKeys().size(), 94);

    const MessageLookup* english = findExact(u"en"_s);
    ASSERT_NE(english, nullptr);
    S s;  // nothing loaded: the getters show the text they carry
    for (const QString& key : getterKeys()) {
        // The property name is the message key itself, letter for letter, so an odd spelling such
        // as DOwnload_Quality must be the same in both places. indexOfProperty gives -1 for a name
        // it does not find.
        const int index = S::staticMetaObject.indexOfProperty(key.toUtf8().constData());
        ASSERT_GE(index, 0) << key.toStdString();
        const QString carried = S::staticMetaObject.property(index).read(&s).toString();
        // Stops the test before the next line would dereference a null entry.
        ASSERT_NE(english->entry(key), nullptr) << key.toStdString();
        EXPECT_EQ(carried, english->entry(key)->text()) << key.toStdString();
    }
    // The reverse check: a catalogue-only key must have no property, so its index is negative.
    // Giving such a message a getter means moving its key to kScreenKeys and adjusting the sizes
    // checked in these tests.
    for (const QString& key : kCatalogueOnlyKeys) {
        EXPECT_LT(S::staticMetaObject.indexOfProperty(key.toUtf8().constData()), 0)
            << key.toStdString();
    }
}

TEST(Catalogues, TranslationsAreTranslated) {
    // Words that stay the same in another language are rare; a catalogue
    // that copies English wholesale is a stub.
    const MessageLookup* english = findExact(u"en"_s);
    // English is left out, since it would match itself on every key.
    for (const QString& language : {u"es"_s, u"hi"_s, u"it"_s, u"tr"_s, u"ur"_s}) {
        const MessageLookup* catalogue = findExact(language);
        int same = 0;
        // Only keys the catalogue holds are compared, so the messages left to English do not count
        // as copies. The English entry is dereferenced unchecked, which relies on every translated
        // key also being an English one, as KeySetsAreTheDocumentedOnes asserts.
        for (const QString& key : catalogue->keys()) {
            // Both sides are rendered for the same count, 2, so a counted message is compared in
            // its plural wording: "2 canciones" against "2 Songs" is a difference.
            if (catalogue->entry(key)->text(2) == english->entry(key)->text(2)) {
                ++same;
            }
        }
        // The limit is per language and leaves room for words that are the same in both, such as
        // Italian "Home". It is 12 out of 139 keys for Italian and out of 115 for the others.
        EXPECT_LE(same, 12) << language.toStdString();
    }
}

// One setting value and the texts it must produce. The fields are filled by position in the table
// below, so a new field has to be added at the same place in every row.
struct LanguageRow {
    // Becomes the suffix of the generated test's name, for which GoogleTest requires unique names
    // of letters, digits and underscores. That is why the rows spell out their case instead of
    // using a setting such as "es-419".
    const char* name;
    QString setting;
    QString home;
    QString searchTunora;
    QString retry;
    QString share;
    // The counts 0, 1, 2 and 5 cover the empty wording, the singular and two plurals. A language
    // may use the same noun throughout, as Turkish does with "1 Şarkı" and "2 Şarkı".
    QString songs0;
    QString songs1;
    QString songs2;
    QString songs5;
    QString queued3;
};

class Languages : public ::testing::TestWithParam<LanguageRow> {};

TEST_P(Languages, ShowTheirTexts) {
    const LanguageRow& row = GetParam();
    // The language is shared state, not part of an S: the accessor made on the next line is told
    // nothing about it and still answers in it.
    applyInterfaceLanguage(row.setting);
    S s;
    EXPECT_EQ(s.Home(), row.home);
    EXPECT_EQ(s.Search_Tunora(), row.searchTunora);
    EXPECT_EQ(s.Retry(), row.retry);
    EXPECT_EQ(s.Share(), row.share);
    EXPECT_EQ(s.nSongs(0), row.songs0);
    EXPECT_EQ(s.nSongs(1), row.songs1);
    EXPECT_EQ(s.nSongs(2), row.songs2);
    EXPECT_EQ(s.nSongs(5), row.songs5);
    EXPECT_EQ(s.QueuedCount(3), row.queued3);
}

// "es-419" and "fr" both expect English, because a setting must equal a catalogue name exactly to
// select it; "es-419" does not fall back to "es". In the Spanish, Hindi, Turkish and Urdu rows
// Retry, Share and the queue count are English since those keys are in kLeftToEnglish, while
// Italian, with a full catalogue, translates all three.
INSTANTIATE_TEST_SUITE_P(
    Table, Languages,
    ::testing::Values(
        LanguageRow{"DefaultEnIN", u"en-IN"_s, u"Home"_s, u"Search Tunora"_s, u"Retry"_s,
                    u"Share"_s, u"No Songs"_s, u"1 Song"_s, u"2 Songs"_s, u"5 Songs"_s,
                    u"Queued (3)"_s},
        LanguageRow{"Spanish", u"es"_s, u"Inicio"_s, u"Buscar Tunora"_s, u"Retry"_s, u"Share"_s,
                    u"No hay canciones"_s, u"1 canción"_s, u"2 canciones"_s, u"5 canciones"_s,
                    u"Queued (3)"_s},
        LanguageRow{"LatinAmericanSpanishIsEnglish", u"es-419"_s, u"Home"_s, u"Search Tunora"_s,
                    u"Retry"_s, u"Share"_s, u"No Songs"_s, u"1 Song"_s, u"2 Songs"_s, u"5 Songs"_s,
                    u"Queued (3)"_s},
        LanguageRow{"Hindi", u"hi"_s, u"होम"_s, u"टुनोरा खोजें"_s, u"Retry"_s, u"Share"_s,
                    u"कोई गाने नहीं"_s, u"1 गाना"_s, u"2 गाने"_s, u"5 गाने"_s, u"Queued (3)"_s},
        LanguageRow{"Italian", u"it"_s, u"Home"_s, u"Cerca in Tunora"_s, u"Riprova"_s,
                    u"Condividi"_s, u"Nessun brano"_s, u"1 brano"_s, u"2 brani"_s, u"5 brani"_s,
                    u"In coda (3)"_s},
        LanguageRow{"Turkish", u"tr"_s, u"Ana Sayfa"_s, u"Tunora Ara"_s, u"Retry"_s, u"Share"_s,
                    u"Şarkı Yok"_s, u"1 Şarkı"_s, u"2 Şarkı"_s, u"5 Şarkı"_s, u"Queued (3)"_s},
        LanguageRow{"Urdu", u"ur"_s, u"ہوم"_s, u"ٹونورا تلاش کریں"_s, u"Retry"_s, u"Share"_s,
                    u"کوئی گانے نہیں"_s, u"1 گانا"_s, u"2 گانے"_s, u"5 گانے"_s, u"Queued (3)"_s},
        LanguageRow{"FrenchIsEnglish", u"fr"_s, u"Home"_s, u"Search Tunora"_s, u"Retry"_s,
                    u"Share"_s, u"No Songs"_s, u"1 Song"_s, u"2 Songs"_s, u"5 Songs"_s,
                    u"Queued (3)"_s}),
    [](const ::testing::TestParamInfo<LanguageRow>& row) { return std::string(row.param.name); });

// A single accessor is kept through all the language changes, so this also shows that an existing
// S follows the setting without being made again.
TEST(Languages, TellingRowsAndLargeCounts) {
    S s;
    applyInterfaceLanguage(u"es"_s);
    EXPECT_EQ(s.Saved(), u"Guardado"_s);
    EXPECT_EQ(s.Settings(), u"Configuraciones"_s);
    EXPECT_EQ(s.Yes(), u"Sí"_s);
    // The Spanish catalogue has no such key, so the getter falls back to English for this one
    // message while its neighbours stay Spanish.
    EXPECT_EQ(s.Backup_Failed(), u"Failed to back up Data"_s);
    // Large counts are written as plain digits, with no grouping separators, in each language
    // tried here.
    EXPECT_EQ(s.nSongs(1000000), u"1000000 canciones"_s);
    applyInterfaceLanguage(u"it"_s);
    EXPECT_EQ(s.Queued(), u"In coda"_s);
    EXPECT_EQ(s.nSongs(1000000), u"1000000 brani"_s);
    applyInterfaceLanguage(u"hi"_s);
    EXPECT_EQ(s.DEVuduv(), u"YT संगीत"_s);
    // This key has no getter, so it is looked up directly, with the fallback text first and the
    // key second. Both are the same Latin word, so only a catalogue hit can give the Hindi
    // spelling.
    EXPECT_EQ(lookupMessage(u"Tunora"_s, u"Tunora"_s), u"टुनोरा"_s);
    applyInterfaceLanguage(u"tr"_s);
    EXPECT_EQ(s.DEVuduv(), u"YTMüzik"_s);
    EXPECT_EQ(s.No(), u"Hayır"_s);
    applyInterfaceLanguage(u"ur"_s);
    EXPECT_EQ(s.DEVuduv(), u"وائی ٹی میوزک"_s);
    EXPECT_EQ(lookupMessage(u"Tunora"_s, u"Tunora"_s), u"ٹونورا"_s);
    applyInterfaceLanguage(u"en"_s);
    // Returning to English at the end shows that nothing of the Urdu catalogue lingers in the
    // accessor.
    EXPECT_EQ(s.nSongs(25), u"25 Songs"_s);
    EXPECT_EQ(s.nSongs(1000000), u"1000000 Songs"_s);
    EXPECT_EQ(s.Delete_Playback_History_Confirm_Message(),
              u"Are you sure you want to delete Playback History."_s);
}

}  // namespace
}  // namespace tunora::l10n
