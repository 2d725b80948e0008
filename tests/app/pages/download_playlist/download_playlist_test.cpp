// The downloaded-playlist page's holder: the file check, the rows by status,
// their actions and the swipe's confirmed removal, over a real manager.
#include "app/pages/download_playlist/download_playlist_cubit.h"
#include "app/views/value_variant.h"
#include "pages/downloads/download_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::DownloadHolderTest;

// Opens a DownloadPlaylistCubit on records put into a real download manager and checks what the
// page shows and what stays on disk. open() passes the playlist's id and loads it, which also
// starts the check for missing files. The marks are stored by the manager and reach the rows when
// it publishes again, so tests wait for them in the event loop. Removals ask first and take their
// answers from a prepared list.
class DownloadPlaylistPageTest : public DownloadHolderTest {
  protected:
    void open(DownloadPlaylistCubit& holder, const QString& id) {
        holder.setExtra(toVariant(Map{{u"playlistId"_s, id}}));
        holder.load();
    }
    // Reads the stored record and not the shown row, so a test can check the two separately.
    QString status(const QString& id) { return downloads().get(id)[u"status"_s].textOr(); }
    QStringList shownStatuses(const DownloadPlaylistCubit& holder) {
        QStringList all;
        const DownloadRowModel& rows = *holder.songs();
        for (int row = 0; row < rows.rowCount(); ++row) {
            all << rows.data(rows.index(row), DownloadRowModel::StatusRole).toString();
        }
        return all;
    }
};

TEST_F(DownloadPlaylistPageTest, TheFileCheckMarksOnlyDownloadedSongsWhoseFileIsGone) {
    const Map mix{{u"PL1"_s, u"Mix"_s}};
    const Map kept = record(u"v1"_s, "DOWNLOADED", mix, true, 1);
    Map gone = record(u"v2"_s, "DOWNLOADED", mix, true, 2);
    // The record still says DOWNLOADED, which is the mismatch the check has to find.
    QFile::remove(gone.value(u"path"_s).toText());  // by hand
    Map running = record(u"v3"_s, "DOWNLOADING", mix, false, 3);
    // This path has no file either, but the song is still DOWNLOADING, so the check must leave its
    // status alone.
    running.insert(u"path"_s, musicPath() + u"/old.m4a"_s);
    const Map waiting = record(u"v4"_s, "QUEUED", mix, false, 4);
    Map outside = record(u"v5"_s, "DOWNLOADED", mix, false, 5);
    // This file does exist, but not where the manager keeps its music. Its song is marked DELETED
    // all the same, and the file must keep its content.
    const QString planted = downloadsFolder.file(u"planted.m4a"_s);
    tunora::test::writeFile(planted, "not ours");
    outside.insert(u"path"_s, planted);
    for (const Map& song : {kept, gone, running, waiting, outside}) {
        put(song);
    }
    DownloadPlaylistCubit holder;
    open(holder, u"PL1"_s);
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.title(), u"Mix"_s);
    EXPECT_EQ(holder.songCount(), 5);
    // The page shows the marks once the manager republishes.
    const QStringList marked{u"DOWNLOADED"_s, u"DELETED"_s, u"DOWNLOADING"_s, u"QUEUED"_s, u"DELETED"_s};
    ASSERT_TRUE(tunora::test::runUntil([&] { return shownStatuses(holder) == marked; }))
        << shownStatuses(holder).join(u", "_s).toStdString();
    EXPECT_EQ(status(u"v3"_s), u"DOWNLOADING"_s);
    EXPECT_EQ(tunora::test::readFile(planted), "not ours");

    // Only a downloaded song plays and opens its window; only a lost one is
    // fetched again.
    for (int row = 0; row < 5; ++row) {
        // All three actions are tried on each of the five rows. Only v1 plays and opens a window,
        // and only v2 and v5, the two marked DELETED, are fetched again.
        holder.play(row);
        holder.openSongWindow(row);
        holder.redownload(row);
    }
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played[0][u"videoId"_s], Value(u"v1"_s));
    EXPECT_EQ(actions.songWindows.size(), 1u);
    ASSERT_EQ(actions.downloads.size(), 2u);
    EXPECT_EQ(actions.downloads[0][u"videoId"_s], Value(u"v2"_s));
    holder.playAll();
    ASSERT_EQ(actions.playedAll.size(), 1u);
    // Playing all hands over the five songs whatever their status, unlike play() on a single row.
    EXPECT_EQ(actions.playedAll[0].size(), 5);
}

TEST_F(DownloadPlaylistPageTest, AMissingCollectionIsNotAvailableUntilItExists) {
    DownloadPlaylistCubit holder;
    open(holder, u"PL9"_s);
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_EQ(holder.errorText(), u"Playlist not available"_s);
    // There is no second load(): the open page follows the manager and leaves the error state by
    // itself.
    put(record(u"v1"_s, "DOWNLOADED", Map{{u"PL9"_s, u"Back"_s}}, true));
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(holder.songCount(), 1);
}

TEST_F(DownloadPlaylistPageTest, ARemovalAsksAndKeepsWhatAnotherCollectionHolds) {
    const Map shared = record(u"v1"_s, "DOWNLOADED", Map{{u"songs"_s, u"Songs"_s}, {u"PL1"_s, u"Mix"_s}}, true);
    const Map only = record(u"v2"_s, "DOWNLOADED", Map{{u"PL1"_s, u"Mix"_s}}, true);
    put(shared);
    put(only);
    DownloadPlaylistCubit holder;
    open(holder, u"PL1"_s);

    // Answers are used in the order of the questions: No for v2, Yes for v1, then Yes for v2.
    answerConfirms({false, true, true});
    tunora::test::run(holder.removeTask(u"v2"_s));  // No
    EXPECT_EQ(holder.songCount(), 2);
    tunora::test::run(holder.removeTask(u"v1"_s));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], u"Are you sure you want to remove it?"_s);
    EXPECT_TRUE(QFileInfo::exists(shared.value(u"path"_s).toText()));
    // v1 is also held by "songs", so it loses only its PL1 entry and both record and file stay. v2
    // is held by PL1 alone, so its removal deletes the two.
    EXPECT_EQ(downloads().get(u"v1"_s)[u"playlists"_s].toMap().keys(), QStringList{u"songs"_s});
    EXPECT_EQ(holder.songCount(), 1);
    // The last song: the collection goes, and the page says so.
    tunora::test::run(holder.removeTask(u"v2"_s));
    EXPECT_FALSE(QFileInfo::exists(only.value(u"path"_s).toText()));
    EXPECT_TRUE(downloads().get(u"v2"_s).isNull());
    // The manager publishes its collections once the removal has settled,
    // which on a busy machine can be after the task's own end.
    EXPECT_TRUE(tunora::test::runUntil([&] { return holder.state() == PageCubit::State::Error; }));
}

}  // namespace
}  // namespace tunora::app
