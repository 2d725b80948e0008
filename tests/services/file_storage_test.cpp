/*
 * Checks song saving, backup writing and backup restoring through a FileStorage that works on real
 * folders and larder boxes. The fixture supplies the boxes, the services built on them, and a
 * picker and a share target whose answers a test sets beforehand; a restore reads whichever file
 * the picker currently names. Calls that return a task are driven to their end by run(), so the
 * following checks see the finished result. Many tests are tables of cases looped over one shared
 * store, so a loop body has to put back or clear what the previous case left. The restore tests
 * compare whole boxes before and after, which shows an unwanted write wherever it lands.
 */
#include "services/storage/file_storage.h"
#include "services/storage/music_file_name.h"
#include "storage_fixture.h"

#include "platform/json/json.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using test::NotificationCount;
using tunora::test::readFile;
using tunora::test::run;

// Adds helpers to the storage fixture: one saves a song by title alone, one plants links that lead
// out of the music folder, and two turn boxes into plain values that a single comparison can
// check.
class FileStorageTest : public test::StorageTest {
  protected:
    // The video id is a fixed "v", so the file name can differ between calls only through the
    // title and the names already taken. An empty optional means that the file could not be
    // written.
    std::optional<QString> save(const QString& title, const QByteArray& bytes = "audio") {
        return run(storage->saveMusic(bytes, Map{{u"title"_s, title}, {u"videoId"_s, u"v"_s}}));
    }
    QString fileName(const std::optional<QString>& path) {
        return path ? QFileInfo(*path).fileName() : u"<none>"_s;
    }
    // "outside.m4a" ("keep") beside the storage folders, whose path it
    // gives, and in the music folder "song.m4a" ("audio"), the link
    // "out.m4a" to the outside file and the folder link "up" to its folder.
    QString plantLinksOut() {
        const QString music = paths().musicPath;
        const QString outside = downloadsFolder.file(u"outside.m4a"_s);
        tunora::test::writeFile(outside, "keep");
        tunora::test::writeFile(music + u"/song.m4a"_s, "audio");
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which GoogleTest allows
        // only in functions returning void, and this one returns the path.
        EXPECT_TRUE(QFile::link(outside, music + u"/out.m4a"_s));
        EXPECT_TRUE(QFile::link(downloadsFolder.path(), music + u"/up"_s));
        return outside;
    }
    // The boxes a restore writes, each as contents() gives it.
    Value everything() {
        Map boxes;
        for (const QString& name :
             {u"SETTINGS"_s, u"FAVOURITES"_s, u"LIBRARY"_s, u"SONG_HISTORY"_s, u"DOWNLOADS"_s}) {
            // The result of box(name) is dereferenced unchecked, so all five boxes must be open
            // when this is called. A test that closes one has to open it again first.
            boxes.insert(name, contents(*larder::Larder().box(name)));
        }
        return boxes;
    }
    // Every key and value of a box, as a map in key order.
    Value contents(larder::Box& box) {
        Map map;
        for (const auto& [key, value] : box.toMap()) {
            map.insert(key.toString(), value);
        }
        return map;
    }
};

TEST_F(FileStorageTest, TheFoldersLieUnderTheDownloadsFolder) {
    const QString base = QDir(downloadsFolder.path()).filePath(u"Tunora"_s);
    // The whole path is compared, so a change to the folder names fails here. Existing users'
    // songs and backups lie under these names.
    EXPECT_EQ(paths().basePath, base);
    EXPECT_EQ(paths().backupPath, base + u"/Back Up"_s);
    EXPECT_EQ(paths().musicPath, base + u"/Music"_s);
    EXPECT_TRUE(QFileInfo(paths().backupPath).isDir());
    EXPECT_TRUE(QFileInfo(paths().musicPath).isDir());
    // Asked of the class, not of the object: whether the folders are ready is state of the whole
    // program, and the static songFile() is likewise called without a storage.
    EXPECT_TRUE(FileStorage::isInitialised());
    EXPECT_TRUE(run(storage->requestPermissions()));
}

// A record can name any path (a backup is outside text): only a regular
// file inside the music folder, once links and ".." are resolved, is a
// song's file; nothing else is opened or deleted.
TEST_F(FileStorageTest, ASongFileIsARegularFileInsideTheMusicFolder) {
    const QString music = paths().musicPath;
    const QString outside = plantLinksOut();
    ASSERT_TRUE(QFile::link(music + u"/song.m4a"_s, music + u"/in.m4a"_s));
    ASSERT_TRUE(QDir().mkpath(music + u"/folder.m4a"_s));
    // songFile() answers with the resolved path, so the expected value is canonical too. Both
    // "song.m4a" and the link "in.m4a" must give this one path.
    const QString song = QFileInfo(music + u"/song.m4a"_s).canonicalFilePath();
    struct Case {
        // The name is shown by SCOPED_TRACE when a check in the loop fails; without it a failure
        // would not tell which row it came from.
        const char* name;
        QString path;
        bool accepted;
    };
    const Case cases[] = {
        {"a file in the folder", music + u"/song.m4a"_s, true},
        {"a link to a file in the folder", music + u"/in.m4a"_s, true},
        {"a link out of the folder", music + u"/out.m4a"_s, false},
        {"a folder link out of it", music + u"/up/outside.m4a"_s, false},
        {"climbing out with ..", music + u"/../../outside.m4a"_s, false},
        {"the folder itself", music, false},
        {"a folder inside it", music + u"/folder.m4a"_s, false},
        {"a missing file", music + u"/gone.m4a"_s, false},
        {"a file outside", outside, false},
        {"a relative path", u"song.m4a"_s, false},
        {"nothing", QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> file = FileStorage::songFile(c.path);
        EXPECT_EQ(file.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*file, song);
        } else {
            // Refused paths also go to deleteMusicFile(), which must decline them by the same
            // rule. Accepted ones are not deleted here: removing the song in the first row would
            // leave the link of the second row dangling.
            EXPECT_FALSE(storage->deleteMusicFile(c.path));
        }
    }
    // A false answer alone would not prove that nothing was removed, so the outside file, the
    // inner folder and the song are looked at as well.
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_TRUE(QFileInfo(music + u"/folder.m4a"_s).isDir());
    EXPECT_TRUE(QFileInfo::exists(song));
    // Deleted last, since the checks above need the song. It shows that the refusals in the loop
    // were about the paths and not about deleting as such.
    EXPECT_TRUE(storage->deleteMusicFile(music + u"/song.m4a"_s));
    EXPECT_FALSE(QFileInfo::exists(song));
}

TEST_F(FileStorageTest, TitlesAreCleanedIntoFileNames) {
    struct Case {
        const char* name;
        QString title;
        QString file;
    };
    const Case cases[] = {
        {"listed punctuation", u"AC/DC: Live (1991)?"_s, u"ACDC Live 1991.m4a"_s},
        {"the rest of the set", uR"(a.b\c*d"e#f;g|h'i)"_s, u"abcdefghi.m4a"_s},
        {"other punctuation and scripts stay", u"Rock & Roll! [Live] – été, 日本 <1>"_s,
         u"Rock & Roll! [Live] – été, 日本 <1>.m4a"_s},
        {"control characters and NUL", (u"a\tb\nc"_s) + QChar(0) + u"d\x7f"_s, u"abcd.m4a"_s},
        {"climbing out", u"../../etc/passwd"_s, u"etcpasswd.m4a"_s},
        {"dots only", u"..."_s, u".m4a"_s},
        {"spaces stay", u"  Two  Spaces "_s, u"  Two  Spaces .m4a"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> path = save(c.title);
        // Fatal, because the lines below dereference the path.
        ASSERT_TRUE(path);
        EXPECT_EQ(fileName(path), c.file);
        EXPECT_EQ(QFileInfo(*path).absolutePath(), paths().musicPath);
        // Removed so that the name is free again: a file left behind could give a later case a
        // counter such as "(1)" that its row does not expect.
        QFile::remove(*path);
    }
}

TEST_F(FileStorageTest, TakenNamesGetCounters) {
    // The same title twice: the second save must not overwrite the first, so it gets "(1)" before
    // the extension.
    EXPECT_EQ(fileName(save(u"AC/DC: Live (1991)?"_s, "one")), u"ACDC Live 1991.m4a"_s);
    EXPECT_EQ(fileName(save(u"AC/DC: Live (1991)?"_s, "two")), u"ACDC Live 1991(1).m4a"_s);
    // This title differs from the first two but cleans to the same name. Names are therefore
    // compared after cleaning, and the next free counter is 2.
    const std::optional<QString> third = save(u"ACDC Live 1991"_s, "three");
    EXPECT_EQ(fileName(third), u"ACDC Live 1991(2).m4a"_s);
    EXPECT_EQ(readFile(paths().musicPath + u"/ACDC Live 1991.m4a"_s), "one");
    EXPECT_EQ(readFile(*third), "three");

    // A title made up only of dropped characters leaves an empty stem. "?" takes ".m4a", and "()"
    // cleans to the same empty stem, so it gets the counter alone: "(1).m4a".
    EXPECT_EQ(fileName(save(u"?"_s)), u".m4a"_s);
    EXPECT_EQ(fileName(save(u"()"_s)), u"(1).m4a"_s);

    // A dangling link takes its name: writing there would follow it.
    const QString outside = downloadsFolder.file(u"outside.m4a"_s);
    // The link's target does not exist yet, so a plain existence check, which follows links, would
    // call the name free.
    ASSERT_TRUE(QFile::link(outside, paths().musicPath + u"/Linked.m4a"_s));
    EXPECT_EQ(fileName(save(u"Linked"_s)), u"Linked(1).m4a"_s);
    // Still missing, so the audio was not written through the link.
    EXPECT_FALSE(QFileInfo::exists(outside));
}

TEST_F(FileStorageTest, LongTitlesAreShortenedOnCharacterBoundaries) {
    const QString hindi = u"तेरी मिट्टी में मिल जावाँ, गुल बनके मैं खिल जावाँ "_s.repeated(6);
    const QString urdu = u"دل دل پاکستان، جان جان پاکستان "_s.repeated(10);
    // The leading "a" is one byte and each emoji four in UTF-8, 401 bytes in all, so the
    // characters do not start at multiples of four. In UTF-16 each emoji is a surrogate pair,
    // which a cut by QChar could split.
    const QString emoji = u"a"_s + u"😀"_s.repeated(100);
    for (const QString& title : {hindi, urdu, emoji}) {
        SCOPED_TRACE(title.left(10).toStdString());
        // The title must exceed the limit by itself, or nothing would be cut and the checks below
        // would say nothing about shortening.
        ASSERT_GT(title.toUtf8().size(), kMaxFileNameBytes);
        // The files are kept between the three saves on purpose: each one takes a name, so the
        // suffixes arrive in this order. The counter needs room as well, 7 bytes instead of 4, so
        // the title has to be cut again to fit it.
        for (const QString& suffix : {u".m4a"_s, u"(1).m4a"_s, u"(2).m4a"_s}) {
            const std::optional<QString> path = save(title);
            ASSERT_TRUE(path) << "the save failed";
            const QString name = fileName(path);
            EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes);
            EXPECT_TRUE(name.endsWith(suffix)) << name.toStdString();
            // The suffix is plain ASCII, so its QString length is also its byte length. What
            // remains is the part of the title that survived.
            const QString kept = name.chopped(suffix.size());
            EXPECT_TRUE(title.startsWith(kept));
            // Cut no more than one grapheme short of the limit.
            EXPECT_GT(name.toUtf8().size(), kMaxFileNameBytes - 16);
            // startsWith() above would accept a title cut in the middle of a surrogate pair, since
            // half a pair is still a prefix. This check catches that.
            EXPECT_FALSE(kept.back().isHighSurrogate());
        }
    }
    // Devanagari: a consonant keeps its vowel sign.
    const QString word = u"कि"_s;  // KA + VOWEL SIGN I, one grapheme of 6 bytes
    // 41 repeats are 246 bytes, and ".m4a" makes 250; a 42nd would make 256, which no longer fits.
    // A result ending in a bare consonant, 253 bytes, would mean that the cut fell inside a
    // grapheme.
    const QString cut = fittedFileName(word.repeated(50), u".m4a"_s);
    EXPECT_EQ(cut, word.repeated(41) + u".m4a"_s);
}

TEST_F(FileStorageTest, AMusicFileThatCannotBeWrittenGivesNothing) {
    // Leaving out the title is a mistake of the caller and throws ProgramError. A file that cannot
    // be written is an expected failure and gives an empty optional, so callers have to handle the
    // two differently.
    EXPECT_THROW(run(storage->saveMusic("x", Map{{u"videoId"_s, u"v"_s}})), ProgramError);
    // A folder where the file would go.
    ASSERT_TRUE(QDir().mkpath(paths().musicPath + u"/Blocked.m4a"_s));
    // A folder takes its name just as a file does, so the save moves on to the next counter
    // instead of failing.
    EXPECT_EQ(fileName(save(u"Blocked"_s)), u"Blocked(1).m4a"_s);
    // The music folder replaced by a file.
    ASSERT_TRUE(QDir(paths().musicPath).removeRecursively());
    // With a plain file in place of the folder no song can be created under any name, so the save
    // must give up and not try counters without end. This comes last because it destroys the music
    // folder.
    tunora::test::writeFile(paths().musicPath, "not a folder");
    EXPECT_FALSE(save(u"Anything"_s));
}

TEST_F(FileStorageTest, BackupsAreSavedAndSharedUnderTheTimeStamp) {
    const Map first =
        BackupDocument::wrap(json(R"({"favourites": {"a": {"title": "A"}}})").toMap());
    const QString path = run(storage->saveBackUp(first));
    // The expected name is a constant, so it holds only while the time that the storage sees is
    // fixed.
    EXPECT_EQ(path, paths().backupPath + u"/20250314_153045_backup.json"_s);
    EXPECT_EQ(
        readFile(path),
        R"({"name":"Tunora","type":"backup","version":1,"data":{"favourites":{"a":{"title":"A"}}}})");

    // The same second again: the later document replaces the first.
    const Map second = BackupDocument::wrap(Map{});
    EXPECT_EQ(run(storage->saveBackUp(second)), path);
    // One file, not two: within one second the name is the same, and backups get no counters as
    // songs do.
    EXPECT_EQ(QDir(paths().backupPath).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(parseJson(QByteArrayView(readFile(path))), Value(second));

    EXPECT_EQ(run(storage->shareBackUp(first)), u"success"_s);
    share.answer = u"dismissed"_s;
    EXPECT_EQ(run(storage->shareBackUp(first)), u"dismissed"_s);
    // The dismissed share is recorded as well: the storage hands over the file first and then
    // passes on whatever the share target answers.
    ASSERT_EQ(share.files.size(), 2u);
    EXPECT_EQ(share.files[0].fileName, u"20250314_153045_backup.json"_s);
    EXPECT_EQ(share.files[0].bytes, writeJson(first));
    // Still one file in the folder, so sharing added none of its own beside the saved backup.
    EXPECT_EQ(QDir(paths().backupPath).entryList(QDir::Files).size(), 1);

    // An answer such as "dismissed" is a normal result, while a share that cannot take place is
    // thrown as ShareError.
    share.failure = u"no desktop"_s;
    EXPECT_THROW(run(storage->shareBackUp(first)), ShareError);
    // A value JSON cannot carry.
    EXPECT_THROW(run(storage->saveBackUp(Map{{u"data"_s, DateTime::fromMillis(1)}})), JsonError);
}

TEST_F(FileStorageTest, ABackupRestoresIntoAFreshStore) {
    // Fills all five boxes with something to carry over, and with one secret that must stay
    // behind.
    run(settingsBox().put(u"LANGUAGE"_s, u"de"_s));
    run(settingsBox().put(u"DEVUDUV_AUTH"_s, u"secret"_s));
    run(settingsBox().put(u"STREAMING_QUALITY"_s, 1));
    run(box(u"LIBRARY"_s)
            .put(u"CSTMPL1"_s, json(R"({"title": "Mine", "isPredefined": false, "songs": []})")));
    run(favouritesBox().put(u"f1"_s, json(R"({"videoId": "f1", "title": "Fav", "createdAt": 5})")));
    run(box(u"SONG_HISTORY"_s).put(u"h1"_s, json(R"({"videoId": "h1", "plays": 2})")));
    const QString file = paths().musicPath + u"/d1.m4a"_s;
    // The file has to exist in the music folder: a restore turns a DOWNLOADED record without such
    // a file into DELETED, and the downloads would then no longer equal their copy.
    tunora::test::writeFile(file, "audio");
    run(downloadsBox().put(
        u"d1"_s, Map{{u"videoId"_s, u"d1"_s}, {u"status"_s, u"DOWNLOADED"_s}, {u"path"_s, file}}));
    run(downloadsBox().put(u"d2"_s, json(R"({"videoId": "d2", "status": "DELETED",
        "playlists": {"songs": {"title": "Songs", "timestamp": 2}}})")));

    const Map document =
        BackupDocument::build({BackupPart::Playlists, BackupPart::Settings, BackupPart::Favourites,
                               BackupPart::SongHistory, BackupPart::Downloads});
    // The secret stored above is missing from the document: it is already left out when the backup
    // is built, not only when one is read.
    EXPECT_EQ(document.value(u"data"_s)[u"settings"_s],
              json(R"({"LANGUAGE": "de", "STREAMING_QUALITY": 1})"));
    const QString path = run(storage->saveBackUp(document));

    // Copies are taken before the boxes are emptied; they are what the restored contents are
    // compared with.
    const Value playlists = contents(box(u"LIBRARY"_s));
    const Value favourites = contents(favouritesBox());
    const Value history = contents(box(u"SONG_HISTORY"_s));
    const Value downloads = contents(downloadsBox());
    for (larder::Box* emptied : {&settingsBox(), &box(u"LIBRARY"_s), &favouritesBox(),
                                 &box(u"SONG_HISTORY"_s), &downloadsBox()}) {
        run(emptied->clear());
    }
    // A record that the backup does not know. A restore adds to a box and does not replace it, so
    // the favourites end with two entries, "kept" and "f1".
    run(favouritesBox().put(u"kept"_s, json(R"({"videoId": "kept"})")));

    picker.pick = path;
    EXPECT_TRUE(run(storage->loadBackup()));
    ASSERT_EQ(picker.requests.size(), 1u);
    EXPECT_EQ(picker.requests[0].startFolder, paths().backupPath);
    EXPECT_EQ(picker.requests[0].extensions, QStringList{u"json"_s});

    // The services are asked, not only the boxes: a restore that wrote the boxes without having
    // the services take up the new values would fail here.
    EXPECT_EQ(settings->language()[u"value"_s], Value(u"de"_s));
    EXPECT_EQ(settings->streamingQuality(), AudioQuality::Low);
    // The box was emptied and the backup carried no secret, so none comes back.
    EXPECT_TRUE(settingsBox().get(u"DEVUDUV_AUTH"_s).isNull());
    // The language also has to reach the music client, whose requests carry it in their context.
    EXPECT_EQ(client->context()[u"context"_s][u"client"_s][u"hl"_s], Value(u"de"_s));
    EXPECT_EQ(library->playlists().size(), 1);
    // Answered once every write reached the files.
    EXPECT_EQ(contents(reopen(u"LIBRARY"_s)), playlists);
    EXPECT_EQ(contents(reopen(u"SONG_HISTORY"_s)), history);
    EXPECT_EQ(contents(favouritesBox()).toMap().size(), 2);
    EXPECT_EQ(contents(favouritesBox())[u"f1"_s], favourites[u"f1"_s]);
    EXPECT_EQ(contents(downloadsBox()), downloads);
}

TEST_F(FileStorageTest, OnlyAcceptedWellFormedDocumentsAreRestored) {
    struct Case {
        const char* name;
        const char* text;
        // True is a restored backup, False a well-formed document that is not recognised as one,
        // and Throws a text that is malformed or holds a part of the wrong shape.
        enum { True, False, Throws } result;
    };
    const Case cases[] = {
        {"type backup, another name",
         R"({"name": "Other", "type": "backup", "data": {"favourites": {"x": {}}}})", Case::True},
        {"name Tunora, no type", R"({"name": "Tunora", "data": {"favourites": {"x": {}}}})",
         Case::True},
        {"neither", R"({"name": "Other", "data": {"favourites": {"x": {}}}})", Case::False},
        {"not JSON", R"({"name": "Tunora", "data": )", Case::Throws},
        {"not UTF-8", "{\"name\": \"Tunora\xff\"}", Case::Throws},
        {"a list", R"([{"name": "Tunora"}])", Case::Throws},
        {"data a list", R"({"name": "Tunora", "data": []})", Case::Throws},
        {"settings a text",
         R"({"name": "Tunora", "data": {"favourites": {"x": {}}, "settings": "x"}})", Case::Throws},
        {"favourites a list", R"({"name": "Tunora", "data": {"favourites": []}})", Case::Throws},
        {"playlists a number",
         R"({"name": "Tunora", "data": {"favourites": {"x": {}}, "playlists": 1}})", Case::Throws},
        {"history a bool",
         R"({"name": "Tunora", "data": {"favourites": {"x": {}}, "song_history": true}})",
         Case::Throws},
        {"downloads a list, last",
         R"({"name": "Tunora", "data": {"settings": {"LANGUAGE": "fr"}, "favourites": {"x": {}}, "downloads": [1]}})",
         Case::Throws},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with empty favourites, so a length of 1 or 0 tells whether this very
        // case wrote its record.
        run(favouritesBox().clear());
        pickFile(u"picked.json"_s, c.text);
        NotificationCount told(*settings);
        switch (c.result) {
            case Case::True:
                EXPECT_TRUE(run(storage->loadBackup()));
                EXPECT_EQ(favouritesBox().length(), 1);
                break;
            case Case::False:
                EXPECT_FALSE(run(storage->loadBackup()));
                EXPECT_EQ(favouritesBox().length(), 0);
                break;
            case Case::Throws:
                EXPECT_ANY_THROW(run(storage->loadBackup()));
                EXPECT_EQ(favouritesBox().length(), 0);
                // In the last row the settings and favourites are well formed and only the
                // downloads are not. The missing language shows that all parts are checked before
                // the first is written.
                EXPECT_TRUE(settingsBox().get(u"LANGUAGE"_s).isNull());
                break;
        }
        // Holds for the accepted rows too: they carry no settings, so nothing that listens to the
        // settings may be woken.
        EXPECT_EQ(told.count(), 0);
    }

    // Accepted without data: true, and the settings are not touched.
    pickFile(u"empty.json"_s, R"({"type": "backup"})");
    NotificationCount told(*settings);
    EXPECT_TRUE(run(storage->loadBackup()));
    EXPECT_EQ(told.count(), 0);

    // With no file picked the answer is false, the same as for a document that is not recognised,
    // and nothing is thrown.
    picker.pick.reset();
    EXPECT_FALSE(run(storage->loadBackup()));
}

// A backup is outside text: whatever is wrong with the picked file, the
// restore fails before its first write, and nothing that is stored goes.
TEST_F(FileStorageTest, ABadBackupFailsBeforeAnythingIsWritten) {
    const QString kept = paths().musicPath + u"/kept.m4a"_s;
    tunora::test::writeFile(kept, "audio");
    run(settingsBox().put(u"LANGUAGE"_s, u"fr"_s));
    run(favouritesBox().put(u"f0"_s, json(R"({"videoId": "f0", "title": "Kept"})")));
    run(downloadsBox().put(
        u"d0"_s, Map{{u"videoId"_s, u"d0"_s}, {u"status"_s, u"DOWNLOADED"_s}, {u"path"_s, kept}}));
    const Value before = everything();

    const QString deep = QString(u"["_s).repeated(600) + QString(u"]"_s).repeated(600);
    // One byte longer than the 255 that a key may have, so this is the shortest key that has to be
    // refused.
    const QString longKey = QString(u"k"_s).repeated(256);
    // Each bad part follows good ones, so a restore that wrote as it went
    // would have changed the settings.
    const auto after = [](const QString& parts) {
        // Puts the given parts behind good settings and closes both objects. With "favourites": []
        // it gives {"name": "Tunora", "data": {"settings": {"LANGUAGE": "de"}, "favourites": []}}.
        return (uR"({"name": "Tunora", "data": {"settings": {"LANGUAGE": "de"}, )"_s + parts +
                u"}}"_s)
            .toUtf8();
    };
    struct Case {
        const char* name;
        // Creates the file when its case runs, not when the table is built, and gives the path to
        // pick. The text rows share one file name, so creating them in advance would leave only
        // the last text.
        std::function<QString()> picked;
        bool backupError;       // refused as a file, not as its text
        BackupRefusal refusal;  // what the restore's report says
    };
    using R = BackupRefusal;
    const auto text = [this](const QByteArray& bytes) {
        // The bytes are captured by value because the argument is often a temporary that is gone
        // before the case runs.
        return [this, bytes] {
            pickFile(u"picked.json"_s, bytes);
            return *picker.pick;
        };
    };
    const Case cases[] = {
        {"cut short", text(R"({"name": "Tunora", "data": )"), false, R::CutShort},
        {"cut short inside a text", text(R"({"name": "Tunora", "data": {"favourites": {"f1)"),
         false, R::CutShort},
        {"empty", text(""), false, R::CutShort},
        {"not JSON", text("<html>Tunora</html>"), false, R::NotABackup},
        {"closing more than it opens", text(R"({"name": "Tunora"}}})"), false, R::NotABackup},
        {"not UTF-8", text("{\"name\": \"Tunora\xff\"}"), false, R::NotABackup},
        {"a lone surrogate", text(R"({"name": "Tunora", "data": {"favourites": {"\ud800": {}}}})"),
         false, R::NotABackup},
        {"a list at the top", text(R"([{"name": "Tunora"}])"), false, R::NotABackup},
        {"data a list", text(R"({"name": "Tunora", "data": []})"), false, R::Damaged},
        {"settings a number", text(after(uR"("favourites": {}, "settings": 1)"_s)), false,
         R::Damaged},
        {"favourites a list", text(after(uR"("favourites": [])"_s)), false, R::Damaged},
        {"a favourite that is a number", text(after(uR"("favourites": {"f1": 5})"_s)), false,
         R::Damaged},
        {"a playlist that is a text", text(after(uR"("playlists": {"p1": "x"})"_s)), false,
         R::Damaged},
        {"a history entry that is null", text(after(uR"("song_history": {"h1": null})"_s)), false,
         R::Damaged},
        {"a download that is a list", text(after(uR"("downloads": {"d1": [1]})"_s)), false,
         R::Damaged},
        {"a key over 255 bytes", text(after(uR"("downloads": {")"_s + longKey + uR"(": {}})"_s)),
         false, R::Damaged},
        {"600 levels of nesting", text(after(uR"("favourites": {"f1": )"_s + deep + u"}"_s)), false,
         R::NotABackup},
        {"over the size cap",
         [this] {
             pickFile(u"large.json"_s, R"({"name": "Tunora"})");
             QFile file(*picker.pick);
             // Grown to one byte over the cap by resizing, so the test need not write that much
             // data itself.
             EXPECT_TRUE(file.resize(FileStorage::kMaxBackupBytes + 1));
             return *picker.pick;
         },
         true, R::TooLarge},
        {"a FIFO",
         [this] {
             const QString path = downloadsFolder.file(u"fifo.json"_s);
             // Nothing ever writes to this FIFO, and opening one for reading normally blocks until
             // a writer comes. The restore has to look at the kind of file before it opens it, or
             // this case would hang.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         true, R::APipe},
        {"a link to /dev/zero",
         [this] {
             const QString path = downloadsFolder.file(u"zero.json"_s);
             // /dev/zero never ends, so reading to the end would not finish. The picked path is a
             // link, so the check has to judge what the link leads to.
             EXPECT_TRUE(QFile::link(u"/dev/zero"_s, path));
             return path;
         },
         true, R::ADevice},
        {"a folder",
         [this] {
             const QString path = downloadsFolder.file(u"folder.json"_s);
             EXPECT_TRUE(QDir().mkpath(path));
             return path;
         },
         true, R::NotAFile},
        {"a missing file", [this] { return downloadsFolder.file(u"gone.json"_s); }, false,
         R::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picker.pick = c.picked();
        NotificationCount told(*settings);
        // Where the flag is set the exception must be a BackupError. The other rows leave its type
        // open and are told apart by the refusal in the report below.
        if (c.backupError) {
            EXPECT_THROW(run(storage->loadBackup()), BackupError);
        } else {
            EXPECT_ANY_THROW(run(storage->loadBackup()));
        }
        // The same file once more (the picker still gives it), reported
        // rather than thrown: each refusal says which it is.
        const RestoreReport report = run(storage->restoreBackup());
        EXPECT_EQ(report.outcome, RestoreReport::Outcome::Refused);
        // Compared as int so that a failure prints readable numbers.
        EXPECT_EQ(int(report.refusal), int(c.refusal));
        EXPECT_TRUE(report.error);
        // The equality covers all five boxes, and the count below shows that not even a
        // notification went out for settings that did not change.
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(told.count(), 0);
    }
    // The song of a stored download record survives the refused restores too.
    EXPECT_EQ(readFile(kept), "audio");
}

// What a restore corrects rather than refuses: the secret of the music
// service's session is never taken from a backup, and a download record
// never comes back naming a file outside the music folder, nor as running
// or waiting (no transfer of this run belongs to it).
TEST_F(FileStorageTest, ARestoreCorrectsTheSecretTheIdsAndTheDownloadsPaths) {
    const QString music = paths().musicPath;
    const QString outside = plantLinksOut();
    run(settingsBox().put(u"DEVUDUV_AUTH"_s, u"this machine's"_s));

    struct Case {
        const char* name;
        // A Value and not a QString, so that a row can hold a number; null means that the record
        // has no path at all.
        Value path;
        QString status;
        QString restoredStatus;
        // Separate from the status, because the two are corrected independently: "running with its
        // old file" becomes DELETED yet keeps its path, since that file does lie in the music
        // folder.
        bool keepsPath;
    };
    const QString song = music + u"/song.m4a"_s;
    const Case cases[] = {
        {"downloaded, its file in the folder", song, u"DOWNLOADED"_s, u"DOWNLOADED"_s, true},
        {"climbing out with ..", music + u"/../../outside.m4a"_s, u"DOWNLOADED"_s, u"DELETED"_s,
         false},
        {"through a link out", music + u"/out.m4a"_s, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"through a folder link out", music + u"/up/outside.m4a"_s, u"DOWNLOADED"_s, u"DELETED"_s,
         false},
        {"a planted file outside", outside, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"a system file", u"/etc/passwd"_s, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"a missing file", music + u"/gone.m4a"_s, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"a relative path", u"song.m4a"_s, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"a path that is a number", 7, u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"downloaded without a path", Value::null(), u"DOWNLOADED"_s, u"DELETED"_s, false},
        {"running", Value::null(), u"DOWNLOADING"_s, u"DELETED"_s, false},
        {"waiting", Value::null(), u"QUEUED"_s, u"DELETED"_s, false},
        {"running with its old file", song, u"DOWNLOADING"_s, u"DELETED"_s, true},
        {"lost, naming a file outside", outside, u"DELETED"_s, u"DELETED"_s, false},
        {"lost, its old file in the folder", song, u"DELETED"_s, u"DELETED"_s, true},
        {"an unknown status", Value::null(), u"PAUSED"_s, u"DELETED"_s, false},
    };
    Map records;
    for (const Case& c : cases) {
        // The case name serves as both key and video id, so the loop after the restore can find
        // each record by its row.
        Map record{{u"videoId"_s, QString::fromLatin1(c.name)},
                   {u"title"_s, u"T"_s},
                   {u"status"_s, c.status},
                   {u"playlists"_s, json(R"({"songs": {"title": "Songs", "timestamp": 1}})")}};
        if (!c.path.isNull()) {
            // A null path is left out of the record, not stored as null, so these rows cover
            // records without the field.
            record.insert(u"path"_s, c.path);
        }
        records.insert(QString::fromLatin1(c.name), std::move(record));
    }
    // A record whose own id is not its key, or not a text, takes its key;
    // so do favourites and history entries.
    records.insert(u"other"_s, json(R"({"videoId": "elsewhere", "status": "DELETED"})"));
    records.insert(u"numbered"_s, json(R"({"videoId": 12, "status": "DELETED"})"));
    const Map data{
        {u"settings"_s, json(R"({"DEVUDUV_AUTH": "planted", "LANGUAGE": "de"})")},
        {u"favourites"_s, json(R"({"f1": {"videoId": 5, "title": "F"}, "f2": {"title": "G"}})")},
        {u"song_history"_s, json(R"({"h1": {"videoId": "elsewhere", "plays": 2},
            "h2": {"plays": "many"}, "h3": {"plays": null}, "h4": {}, "h5": {"plays": 2.0}})")},
        {u"downloads"_s, records}};
    pickFile(u"picked.json"_s, writeJson(BackupDocument::wrap(data)));
    ASSERT_TRUE(run(storage->loadBackup()));

    // The backup brings its own value for this key, and the one already stored has to win. The
    // language beside it is restored, so the settings as a whole were not skipped.
    EXPECT_EQ(settingsBox().get(u"DEVUDUV_AUTH"_s), Value(u"this machine's"_s));
    EXPECT_EQ(settingsBox().get(u"LANGUAGE"_s), Value(u"de"_s));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value record = downloadsBox().get(QString::fromLatin1(c.name));
        ASSERT_TRUE(record.isMap());
        EXPECT_EQ(record[u"status"_s], Value(c.restoredStatus));
        // A path that is not kept reads as null, so no later playback or deletion can start from
        // it.
        EXPECT_EQ(record[u"path"_s], c.keepsPath ? c.path : Value::null());
        EXPECT_EQ(record[u"title"_s], Value(u"T"_s));
        EXPECT_TRUE(record[u"playlists"_s][u"songs"_s].isMap());
    }
    EXPECT_EQ(downloadsBox().get(u"other"_s)[u"videoId"_s], Value(u"other"_s));
    EXPECT_EQ(downloadsBox().get(u"numbered"_s)[u"videoId"_s], Value(u"numbered"_s));
    // A wrong id is replaced by the key and a missing one is added, while the other fields stay as
    // the backup has them.
    EXPECT_EQ(favouritesBox().get(u"f1"_s), json(R"({"videoId": "f1", "title": "F"})"));
    EXPECT_EQ(favouritesBox().get(u"f2"_s), json(R"({"title": "G", "videoId": "f2"})"));
    EXPECT_EQ(box(u"SONG_HISTORY"_s).get(u"h1"_s), json(R"({"videoId": "h1", "plays": 2})"));
    // A play count that is not a number would make every later play of the
    // song fail to be recorded: it counts as the one play the entry records.
    for (const QString& key : {u"h2"_s, u"h3"_s, u"h4"_s}) {
        EXPECT_EQ(box(u"SONG_HISTORY"_s).get(key)[u"plays"_s], Value(1)) << key.toStdString();
    }
    // 2.0 is a number, so it is kept as it stands and not reset to 1.
    EXPECT_EQ(box(u"SONG_HISTORY"_s).get(u"h5"_s)[u"plays"_s], Value(2.0));
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_EQ(readFile(song), "audio");
}

TEST_F(FileStorageTest, ARestoreAnswersOnceItsWritesAreInTheFiles) {
    pickFile(u"picked.json"_s, R"({"name": "Tunora", "data": {"favourites": {"f": {"title": "F"}},
        "downloads": {"d": {"status": "DELETED"}}}})");
    // The sizes are taken before the restore. The box files must already have grown when
    // loadBackup() answers, with no box closed or flushed in between by the test.
    const qint64 favourites = QFileInfo(favouritesBox().path()).size();
    const qint64 downloads = QFileInfo(downloadsBox().path()).size();
    EXPECT_TRUE(run(storage->loadBackup()));
    EXPECT_GT(QFileInfo(favouritesBox().path()).size(), favourites);
    EXPECT_GT(QFileInfo(downloadsBox().path()).size(), downloads);
}

TEST_F(FileStorageTest, ARestoreReportsAFailedWrite) {
    run(settingsBox().put(u"LANGUAGE"_s, u"fr"_s));
    pickFile(u"picked.json"_s, R"({"name": "Tunora", "data": {"settings": {"LANGUAGE": "de"},
        "favourites": {"f": {}}, "song_history": {"h": {"plays": 1}}}})");
    // The favourites cannot be written: their box is closed.
    run(favouritesBox().close());
    // By now the whole document has passed its check, so this failure comes from the writing
    // itself. Unlike a refused backup, it can leave a part of the backup restored.
    EXPECT_ANY_THROW(run(storage->loadBackup()));
    // The parts before it stay restored; the restore ends there.
    EXPECT_EQ(settingsBox().get(u"LANGUAGE"_s), Value(u"de"_s));
    // The history comes after the favourites in the order of writing, so it was never reached.
    EXPECT_EQ(box(u"SONG_HISTORY"_s).length(), 0);
    // Opens the box again and gives it to the fixture, which would otherwise be left holding the
    // closed one.
    favourites_ = run(larder::Larder().openBox(u"FAVOURITES"_s));
}

// The picked file is read and checked off the window's thread; the restore
// goes on on the window's thread once the check has ended. When the storage
// goes meanwhile, or the caller no longer wants the restore, it ends there
// without a write, and the check's end arriving later touches nothing.
TEST_F(FileStorageTest, ARestoreEndsWithoutAWriteWhenItsCheckIsNoLongerWanted) {
    run(settingsBox().put(u"LANGUAGE"_s, u"fr"_s));
    run(favouritesBox().put(u"f0"_s, json(R"({"videoId": "f0"})")));
    const Value before = everything();
    const QByteArray good = R"({"name": "Tunora", "data": {"settings": {"LANGUAGE": "de"},
        "favourites": {"f1": {"title": "F"}}, "downloads": {"d1": {"status": "DELETED"}}}})";
    const QByteArray bad = R"({"name": "Tunora", "data": {"settings": {"LANGUAGE": "de"},
        "favourites": {"f1": 5}}})";
    // The four ways in which loadBackup() can end here: true, false, FileStorageError, or
    // BackupError.
    enum class Ends { Restored, NotWanted, StorageGone, Refused };
    struct Case {
        const char* name;
        QByteArray backup;
        bool wanted;
        bool storageGoes;
        Ends ends;
    };
    const Case cases[] = {
        {"wanted", good, true, false, Ends::Restored},
        {"no longer wanted", good, false, false, Ends::NotWanted},
        {"the storage goes", good, true, true, Ends::StorageGone},
        {"the storage goes, the backup bad", bad, true, true, Ends::StorageGone},
        {"no longer wanted, the backup bad", bad, false, false, Ends::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pickFile(u"picked.json"_s, c.backup);
        int asked = 0;
        // Runs up to the check's end: the picker answers at once.
        Task<bool> restoring = storage->loadBackup([&] {
            // Counts the questions, since the callback must be asked once for a good backup and
            // not at all when the check fails or the storage has gone.
            ++asked;
            return c.wanted;
        });
        if (c.storageGoes) {
            // Destroys the storage while its restore is still pending, so the task has to finish
            // without touching the object that started it.
            storage.reset();
        }
        switch (c.ends) {
            case Ends::Restored: EXPECT_TRUE(run(std::move(restoring))); break;
            case Ends::NotWanted: EXPECT_FALSE(run(std::move(restoring))); break;
            // A storage that has gone decides the result even when the backup is bad; the row with
            // both expects FileStorageError and not BackupError.
            case Ends::StorageGone:
                EXPECT_THROW(run(std::move(restoring)), FileStorageError);
                break;
            // The verdict on the file comes before the question whether the restore is still
            // wanted, so a bad backup is reported even to a caller that has lost interest.
            case Ends::Refused: EXPECT_THROW(run(std::move(restoring)), BackupError); break;
        }
        // Lets events still queued, such as the end of a check whose storage has gone, arrive
        // before the boxes are compared.
        tunora::test::drainEvents();
        // The condition binds looser than ||, so this expects 1 for Restored and for NotWanted,
        // and 0 for the other two.
        EXPECT_EQ(asked, c.ends == Ends::Restored || c.ends == Ends::NotWanted ? 1 : 0);
        if (c.ends == Ends::Restored) {
            EXPECT_EQ(settingsBox().get(u"LANGUAGE"_s), Value(u"de"_s));
            EXPECT_EQ(favouritesBox().get(u"f1"_s), json(R"({"title": "F", "videoId": "f1"})"));
            EXPECT_EQ(downloadsBox().length(), 1);
            // Undoes by hand what the wanted restore wrote, so that the comparison with the first
            // state holds for this row and for those after it.
            run(favouritesBox().remove(u"f1"_s));
            run(downloadsBox().remove(u"d1"_s));
            run(settingsBox().put(u"LANGUAGE"_s, u"fr"_s));
        }
        EXPECT_EQ(everything(), before);
        if (!storage) {
            // The next row needs a storage again. It is built on the same services and boxes, so
            // the state being compared carries over.
            storage = std::make_unique<FileStorage>(
                share, picker, BackupTargets{settings.get(), library.get(), client.get()});
        }
    }
}

// Two restores at once each check their own file and answer for it.
TEST_F(FileStorageTest, RestoresStartedTogetherEachAnswerForTheirOwnFile) {
    pickFile(u"first.json"_s, R"({"name": "Tunora", "data": {"favourites": {"f1": {}}}})");
    // The picker answers at once, so this call has its path before the next line changes the pick.
    // The tasks then overlap without sharing a file.
    Task<bool> first = storage->loadBackup();
    pickFile(u"second.json"_s, R"({"name": "Tunora", "data": {"favourites": [1]}})");
    Task<bool> second = storage->loadBackup();
    pickFile(u"third.json"_s, R"({"name": "Other", "data": {"favourites": {"f3": {}}}})");
    Task<bool> third = storage->loadBackup();
    // Awaited in another order than started, so an answer handed to the wrong caller would show:
    // each of the three files has a different result.
    EXPECT_THROW(run(std::move(second)), BackupError);
    EXPECT_FALSE(run(std::move(third)));
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_EQ(favouritesBox().length(), 1);
    // The one favourite comes from the first file; the bad and the unrecognised backup added
    // nothing.
    EXPECT_TRUE(favouritesBox().containsKey(u"f1"_s));
}

// A backup's settings are outside text that the music client sends or
// reads as stored: a visitor id that no header carries, a language or a
// country of no table is left out, with its reason in the report, and the
// rest of the backup is restored. A fit value is restored as ever.
TEST_F(FileStorageTest, SettingsThatWouldBreakTheClientAreLeftOutWithTheirReason) {
    struct Case {
        const char* name;
        QString key;
        Value value;
        // False means that this one setting is left out and reported, not that the backup is
        // refused.
        bool restored;
    };
    const QString id = u"VISITOR_ID"_s;
    const QString language = u"LANGUAGE"_s;
    const QString location = u"LOCATION"_s;
    const Case cases[] = {
        {"a visitor id", id, u"CgtWaXNpdG9y%3D%3D"_s, true},
        {"no visitor id", id, u""_s, true},
        {"a visitor id with a line break", id, u"Cgt\r\nX-Evil: 1"_s, false},
        {"a visitor id with a control character", id, u"Cgt\x01"_s, false},
        {"a visitor id with a tab", id, u"Cgt\tx"_s, false},
        {"a visitor id outside ASCII", id, u"Cgt\u00e9"_s, false},
        {"a visitor id too long", id, QString(600, u'C'), false},
        {"a visitor id that is a number", id, 12, false},
        {"a language of the table", language, u"de"_s, true},
        {"a language of no row", language, u"he"_s, false},
        {"a language that is empty", language, u""_s, false},
        {"a language that is a number", language, 5, false},
        {"a country of the table", location, u"US"_s, true},
        {"a country in lower case", location, u"us"_s, false},
        {"a country of no row", location, u"ZZ"_s, false},
        {"a country that is null", location, Value(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from the same fit values, which differ from those it restores, so a
        // restored setting and one left alone cannot be confused.
        run(settingsBox().put(id, u"KeptId"_s));
        run(settingsBox().put(language, u"fr"_s));
        run(settingsBox().put(location, u"DE"_s));
        run(settingsBox().put(u"AUTOFETCH_SONGS"_s, true));
        const Value before = settingsBox().get(c.key);
        // AUTOFETCH_SONGS goes along in each backup with the opposite of its stored value; its
        // change to false shows that the rest was written even when the setting under test was
        // not.
        Map restoredSettings{{c.key, c.value}, {u"AUTOFETCH_SONGS"_s, false}};
        pickFile(u"settings.json"_s,
                 writeJson(Value(BackupDocument::wrap(Map{{u"settings"_s, restoredSettings}}))));

        const RestoreReport report = run(storage->restoreBackup());
        // The outcome is Restored even if a setting was left out, so a caller that wants to tell
        // the user has to look at leftOut as well.
        EXPECT_EQ(report.outcome, RestoreReport::Outcome::Restored);
        EXPECT_EQ(settingsBox().get(u"AUTOFETCH_SONGS"_s), Value(false)) << "the rest is restored";
        EXPECT_FALSE(settings->autofetchSongs());
        if (c.restored) {
            EXPECT_TRUE(report.leftOut.empty());
            EXPECT_EQ(settingsBox().get(c.key), c.value);
        } else {
            // Exactly one entry, with a reason that is not empty. The size check is fatal because
            // the next lines read the first element.
            ASSERT_EQ(report.leftOut.size(), 1u);
            EXPECT_EQ(report.leftOut[0].key, c.key);
            EXPECT_FALSE(report.leftOut[0].fault.isEmpty());
            // The stored value stays; it is neither removed nor replaced by a default.
            EXPECT_EQ(settingsBox().get(c.key), before);
        }
    }
    // What the settings service reads stays a row of its tables.
    EXPECT_EQ(settings->language()[u"value"_s], Value(u"fr"_s));
    // The last rows try bad countries, ending with null, after "fr" and "DE" were stored, so the
    // service still reads these two.
    EXPECT_EQ(settings->location()[u"value"_s], Value(u"DE"_s));
}

}  // namespace
}  // namespace tunora::services
