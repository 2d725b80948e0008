// The downloads page's holder, the collections' rows and the two download
// sheets, over a real download manager.
#include "app/pages/downloads/downloads_cubit.h"
#include "app/views/value_variant.h"
#include "app/windows/download_sheets.h"
#include "app/windows/song_window_model.h"
#include "pages/downloads/download_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::DownloadHolderTest;

class DownloadsPageTest : public DownloadHolderTest {
  protected:
    // Returns the collection ids in row order, not the titles; ids stay distinct even when two
    // collections share a title.
    QStringList titles(const DownloadCollectionModel& model) {
        QStringList all;
        for (int row = 0; row < model.rowCount(); ++row) {
            all << model.data(model.index(row), DownloadCollectionModel::CollectionIdRole).toString();
        }
        return all;
    }
};

TEST_F(DownloadsPageTest, LooseSongsComeFirstThenCollectionsByTitle) {
    DownloadsCubit holder;
    // An empty box is a success with no rows, not an error.
    holder.emitState();
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.collections()->count(), 0);

    // One song in two collections: it counts once in each, and its picture is expected on the PLb
    // row below.
    Map song = record(u"v1"_s, "DOWNLOADED", Map{{u"songs"_s, u"Songs"_s}, {u"PLb"_s, u"beta"_s}});
    song.insert(u"thumbnails"_s, List{Map{{u"url"_s, u"https://img.example/1"_s}, {u"width"_s, 60}}});
    put(song);
    put(record(u"v2"_s, "DOWNLOADED", Map{{u"PLA"_s, u"Alpha"_s}}));
    // The one record here with an album map; its collection is the one expected to be of type
    // ALBUM.
    Map albumSong = record(u"v3"_s, "DOWNLOADED", Map{{u"MPZ"_s, u"Zed"_s}});
    albumSong.insert(u"album"_s, Map{{u"name"_s, u"Zed"_s}});
    put(albumSong);
    // "Songs" would sort after "Alpha" and before "beta": it comes first all
    // the same; upper case sorts before lower case.
    EXPECT_EQ(titles(*holder.collections()), (QStringList{u"songs"_s, u"PLA"_s, u"MPZ"_s, u"PLb"_s}));
    // The rows are now 0 songs, 1 PLA (Alpha), 2 MPZ (Zed) and 3 PLb (beta), which the indexes
    // below rely on. This is a reference to the holder's own model, so the later change shows
    // through it too.
    const DownloadCollectionModel& rows = *holder.collections();
    EXPECT_EQ(rows.data(rows.index(2), DownloadCollectionModel::TypeRole).toString(), u"ALBUM"_s);
    EXPECT_EQ(rows.data(rows.index(3), DownloadCollectionModel::TypeRole).toString(), u"PLAYLIST"_s);
    EXPECT_EQ(rows.data(rows.index(0), DownloadCollectionModel::SongCountRole).toInt(), 1);
    EXPECT_EQ(rows.data(rows.index(3), DownloadCollectionModel::ThumbnailsRole).toStringList(),
              QStringList{u"https://img.example/1"_s});

    // A new song of a shown collection changes that row in place.
    QSignalSpy resets(holder.collections(), &QAbstractItemModel::modelReset);
    // The spies start after the first rows are in, so they count only what v4 causes. Alpha goes
    // from one song to two with neither a reset nor an insert, which would cost the view its
    // position or its delegates.
    QSignalSpy inserted(holder.collections(), &QAbstractItemModel::rowsInserted);
    put(record(u"v4"_s, "DOWNLOADED", Map{{u"PLA"_s, u"Alpha"_s}}));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(rows.data(rows.index(1), DownloadCollectionModel::SongCountRole).toInt(), 2);
}

TEST_F(DownloadsPageTest, ARowOpensItsCollectionByIdAndItsSheet) {
    // Both collections are titled "Same", so only the id can tell which one a row opens. Row 1
    // must push PL2 and row 0 must give the sheet PL1.
    put(record(u"v1"_s, "DOWNLOADED", Map{{u"PL1"_s, u"Same"_s}}));
    put(record(u"v2"_s, "DOWNLOADED", Map{{u"PL2"_s, u"Same"_s}}));
    DownloadsCubit holder;
    holder.emitState();
    holder.open(1);
    ASSERT_EQ(actions.pushed.size(), 1u);
    EXPECT_EQ(actions.pushed[0].first, u"/saved/downloads_page/download_playlist_page"_s);
    EXPECT_EQ(actions.pushed[0].second, Value(Map{{u"playlistId"_s, u"PL2"_s}}));

    // The sheet is requested through a Modals signal that carries the collection as a QVariant,
    // hence the conversion back to a Value before its id is read.
    QSignalSpy sheets(&Modals::instance(), &Modals::downloadDetailsRequested);
    holder.openSheet(0);
    ASSERT_EQ(sheets.count(), 1);
    EXPECT_EQ(fromVariant(sheets[0][0])[u"id"_s], Value(u"PL1"_s));
    holder.open(7);  // no such row
    EXPECT_EQ(actions.pushed.size(), 1u);

    // Closed: a change publishes nothing.
    holder.close();
    // The spy is made after close(), so anything close() itself publishes is not counted. put()
    // makes the manager publish before it returns, so a holder still listening would have shown a
    // third collection by the checks below.
    QSignalSpy published(&holder, &PageCubit::published);
    put(record(u"v3"_s, "DOWNLOADED", Map{{u"PL3"_s, u"Third"_s}}));
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(holder.collections()->count(), 2);
}

TEST_F(DownloadsPageTest, DeleteAllAsksFirstAndLeavesNoRecordNorFile) {
    const Map shared = record(u"v1"_s, "DOWNLOADED", Map{{u"songs"_s, u"Songs"_s}, {u"PL1"_s, u"Mix"_s}}, true);
    // A lost song has a record but no file, so the delete must also cope with a record that has no
    // path.
    const Map lost = record(u"v2"_s, "DELETED", Map{{u"PL1"_s, u"Mix"_s}});
    put(shared);
    put(lost);
    DownloadSheetActions sheet;
    QSignalSpy closing(&sheet, &DownloadSheetActions::closeRequested);

    // After No the sheet stays open and both records remain, the "DELETED" one included.
    answerConfirms({false});
    tunora::test::run(sheet.deleteAllTask());
    EXPECT_EQ(asked, QStringList{u"Are you sure you want to delete them?"_s});
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(downloads().length(), 2);

    answerConfirms({true});
    tunora::test::run(sheet.deleteAllTask());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(actions.messages, QStringList{u"Deleting Songs..."_s});
    EXPECT_EQ(downloads().length(), 0);
    // The path comes from the map built before the delete, since the box no longer holds the
    // record.
    EXPECT_FALSE(QFileInfo::exists(shared.value(u"path"_s).toText()));
}

TEST_F(DownloadsPageTest, ACollectionsDeleteKeepsSongsOtherCollectionsHold) {
    const Map shared = record(u"v1"_s, "DOWNLOADED", Map{{u"songs"_s, u"Songs"_s}, {u"PL1"_s, u"Mix"_s}}, true);
    const Map only = record(u"v2"_s, "DOWNLOADED", Map{{u"PL1"_s, u"Mix"_s}}, true);
    put(shared);
    put(only);
    DownloadSheetActions sheet;
    // playlists() is keyed by collection id, and the sheet takes the whole collection as a
    // QVariant, just as a row would hand it over.
    sheet.setCollection(toVariant(manager->playlists().value().value(u"PL1"_s)));
    EXPECT_EQ(sheet.title(), u"Mix"_s);
    EXPECT_EQ(sheet.songCount(), 2);

    answerConfirms({true});
    tunora::test::run(sheet.deleteCollectionTask());
    EXPECT_EQ(asked, QStringList{u"Are you sure you want to delete them?"_s});
    // v1 is still held by "songs", so it loses only its PL1 entry and keeps its file. v2 was in
    // PL1 alone, so its record and its file both go.
    EXPECT_EQ(downloads().get(u"v1"_s)[u"playlists"_s].toMap().keys(), QStringList{u"songs"_s});
    EXPECT_TRUE(QFileInfo::exists(shared.value(u"path"_s).toText()));
    EXPECT_TRUE(downloads().get(u"v2"_s).isNull());
    EXPECT_FALSE(QFileInfo::exists(only.value(u"path"_s).toText()));
}

// A large collection's Delete All Songs: the songs leave one after the
// other, and the records are published once, not once per song.
TEST_F(DownloadsPageTest, ACollectionsDeleteIsPublishedOnce) {
    larder::BoxEntries many;
    for (int i = 0; i < 300; ++i) {
        // The number is padded to three digits, so 7 gives v007 and key order matches number
        // order.
        const QString id = u"v%1"_s.arg(i, 3, 10, QChar(u'0'));
        // Every tenth song has a file, 30 of the 300, so the delete meets records with and without
        // a path.
        many.emplace_back(larder::Key(id), record(id, "DOWNLOADED", Map{{u"PL1"_s, u"Mix"_s}}, i % 10 == 0));
    }
    tunora::test::run(downloads().putAll(std::move(many)));
    DownloadSheetActions sheet;
    sheet.setCollection(toVariant(manager->playlists().value().value(u"PL1"_s)));
    ASSERT_EQ(sheet.songCount(), 300);
    int published = 0;
    // The call to downloads() comes before the listener is added, so the publish owed to putAll is
    // already out and the count covers the delete alone.
    const auto token = manager->downloads().addListener([&] { ++published; });
    answerConfirms({true});
    tunora::test::run(sheet.deleteCollectionTask());
    // Late publishes get their chance to arrive here; without this a second one could come after
    // the check and go unseen.
    tunora::test::drainEvents();
    // The listener captures a local variable, and the manager lives on until TearDown, so it has
    // to be removed before the test returns.
    manager->downloads().removeListener(token);
    EXPECT_EQ(downloads().length(), 0);
    EXPECT_EQ(published, 1);
    EXPECT_TRUE(QDir(musicPath()).entryList(QDir::Files).isEmpty());
}

// The song window offers Download only for a song that is not downloaded
// (its file there), waiting or running, whatever its own map says.
TEST_F(DownloadsPageTest, TheSongWindowOffersDownloadByTheSongsRecord) {
    struct Case {
        const char* name;
        const char* status;  // of the record; nullptr for none
        bool withFile;
        bool offered;
    };
    const Case cases[] = {
        {"no record", nullptr, false, true},
        {"downloaded, its file there", "DOWNLOADED", true, false},
        {"downloaded, its file gone", "DOWNLOADED", false, true},
        {"running", "DOWNLOADING", false, false},
        {"waiting", "QUEUED", false, false},
        {"lost", "DELETED", false, true},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString id = u"w%1"_s.arg(i);
        if (cases[i].status != nullptr) {
            Map stored = record(id, cases[i].status, Map{{u"songs"_s, u"Songs"_s}}, cases[i].withFile);
            // Gives the record a path to a file that is never written. This tells "downloaded, its
            // file gone" from "downloaded, its file there": the status is the same, and only the
            // file on disk differs.
            if (!cases[i].withFile) {
                stored.insert(u"path"_s, musicPath() + u"/gone.m4a"_s);
            }
            put(stored);
        }
        // A new window for each case, so that nothing carries over from the one before.
        SongWindowModel window;
        // As a search result hands it over: no status of its own.
        window.setItem(toVariant(Map{{u"videoId"_s, id}, {u"title"_s, u"Title "_s + id}}));
        EXPECT_EQ(window.showDownload(), cases[i].offered);
    }
}

TEST_F(DownloadsPageTest, TheSheetsRowsReachThePlayerAndTheManager) {
    put(record(u"v1"_s, "DOWNLOADED", Map{{u"PL1"_s, u"Mix"_s}}, true));
    DownloadSheetActions sheet;
    sheet.setCollection(toVariant(manager->playlists().value().value(u"PL1"_s)));
    sheet.addToQueue();
    ASSERT_EQ(actions.queued.size(), 1u);
    EXPECT_EQ(actions.queued[0][u"id"_s], Value(u"PL1"_s));
    sheet.openDownloading();
    ASSERT_EQ(actions.pushed.size(), 1u);
    EXPECT_EQ(actions.pushed[0].first, u"/saved/downloads_page/downloading_page"_s);
    // The message appears even when the collection has nothing missing.
    sheet.restoreCollection();
    EXPECT_EQ(actions.messages, QStringList{u"Restoring Missing Songs..."_s});
    EXPECT_TRUE(manager->idle());  // its file is there: nothing to fetch
}

}  // namespace
}  // namespace tunora::app
