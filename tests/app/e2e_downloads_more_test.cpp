// Five downloads as the download pages show them through the real window,
// against a loopback media host that holds each transfer a quarter of the
// way until the case lets it go: three running rows whose bars have moved
// and "Queued (2)"; the fourth song's bar moving once the first transfer
// ends; the downloads page with the loose songs and a two-song album that
// the music service's fake answers; the album's page playing from its files;
// a file removed by hand shown as lost and downloaded again; and "Delete All
// Songs" while three run and two wait, after which nothing comes back when
// the host lets the transfers go.
//
// Screenshots of the downloading page with its bars and of the album's page,
// light and dark, at 1280 and 420 wide.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/downloads/download_manager.h"
#include "services/media_player/media_player.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kMediaPath = u"/media/held.m4a"_s;
const QString kAlbumTitle = u"Loopback Album"_s;
// About a second and a half for the three quarters after the hold.
constexpr qint64 kBytesPerSecond = 500 * 1024;

class DownloadsMore : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        // The tone as the mp4 audio stream that is downloaded: what is saved
        // plays.
        const QByteArray tone = test::readFile(song_);
        media_ = std::make_unique<HeldMedia>(tone, tone.size() / 4, kBytesPerSecond);
        video_.streams({{.tag = 140,
                         .bitrate = 128000,
                         .size = tone.size(),
                         .path = kMediaPath,
                         .mimeType = uR"(audio/mp4; codecs=\"mp4a.40.2\")"_s}});
        video_.server.on("", kMediaPath, media_->route());
        // The album's songs, asked for as its playlist page.
        QByteArray album = test::readFile(QStringLiteral(TUNORA_E2E_DATA "/album_songs.json"));
        album.replace("@ORIGIN@", origin().toUtf8());
        music_.server.on("POST", u"/youtubei/v1/browse"_s, FakeMusicService::json(album));
    }
    void TearDown() override {
        media_->releaseAll();
        EndToEnd::TearDown();
    }

    QString origin() const { return music_.server.baseUrl().toString(QUrl::StripTrailingSlash); }
    // A song as a result row gives it.
    Map song(const QString& videoId, const QString& title) const {
        return Map{{u"videoId"_s, videoId},
                   {u"title"_s, title},
                   {u"type"_s, u"SONG"_s},
                   {u"artists"_s, List{Map{{u"name"_s, u"Loopback Quartet"_s}}}},
                   {u"thumbnails"_s,
                    List{Map{{u"url"_s, origin() + u"/art/"_s + videoId}, {u"width"_s, 60}, {u"height"_s, 60}}}}};
    }
    void download(const QString& videoId, const QString& title) {
        started_.push_back(manager().downloadSong(song(videoId, title)));
    }
    static services::DownloadManager& manager() { return app::sl().get<services::DownloadManager>(); }
    static larder::Box& downloads() { return *larder::Larder().box(u"DOWNLOADS"_s); }

    QString musicFolder() const { return home_.file(u"downloads/Tunora/Music"_s); }
    QStringList musicFiles() const { return QDir(musicFolder()).entryList({u"*.m4a"_s}, QDir::Files); }
    std::size_t mediaRequests() const { return video_.server.requestsTo(kMediaPath).size(); }

    // Every visible item of that objectName under `root`.
    static std::vector<QQuickItem*> findAll(QQuickItem* root, const QString& name) {
        std::vector<QQuickItem*> found;
        findItem(root, name, [&](QQuickItem* item) {
            found.push_back(item);
            return false;
        });
        return found;
    }
    static QQuickItem* rowTitled(QQuickItem* root, const QString& name, const QString& title) {
        for (QQuickItem* row : findAll(root, name)) {
            if (row->property("title") == title) {
                return row;
            }
        }
        return nullptr;
    }
    static double barOf(QQuickItem* row) {
        QQuickItem* bar = row == nullptr ? nullptr : findItem(row, u"downloadingBar"_s);
        return bar == nullptr ? -1 : bar->property("value").toDouble();
    }
    // The running rows' bars as shown and the manager's progress, for a
    // failure's message.
    std::string bars() const {
        std::string text;
        for (QQuickItem* row : findAll(window_->contentItem(), u"runningRow"_s)) {
            text += std::to_string(barOf(row)) + " ";
        }
        for (const auto& [id, progress] : manager().progress()) {
            text += id.toStdString() + "=" + std::to_string(progress->value()) + " ";
        }
        return text;
    }
    // The item once it shows; nullptr, with the case failed, when it does not.
    QQuickItem* waitFor(const QString& name) {
        QQuickItem* item = nullptr;
        test::runUntil([&] { return (item = findItem(window_->contentItem(), name)) != nullptr; }, 10s);
        EXPECT_NE(item, nullptr) << "no " << name.toStdString();
        return item;
    }
    // Clicks the row of that title once it shows; false when it does not.
    bool clickRow(const QString& name, const QString& title) {
        QQuickItem* row = nullptr;
        test::runUntil([&] { return (row = rowTitled(window_->contentItem(), name, title)) != nullptr; }, 10s);
        if (row != nullptr) {
            click(window_, row);
        }
        return row != nullptr;
    }
    // Clicks the item once it shows; false when it does not.
    bool clickOn(const QString& name) {
        QQuickItem* item = waitFor(name);
        if (item != nullptr) {
            click(window_, item);
        }
        return item != nullptr;
    }
    // Alt+Left, then waits until the page of that objectName has gone: a
    // click while it turns away lands on it.
    bool back(const QString& to, const QString& leaving) {
        QTest::keyClick(window_, Qt::Key_Left, Qt::AltModifier);
        return test::runUntil([&] {
            return app::Router::instance().location() == to && findItem(window_->contentItem(), leaving) == nullptr;
        });
    }
    // Light and dark at 1280 and 420 wide.
    void shoot(const QString& name) {
        for (const bool dark : {false, true}) {
            setDarkTheme(dark);
            for (const int width : {1280, 420}) {
                window_->resize(width, 800);
                // The branch strip slides to its new place after a resize.
                test::runUntil([] { return false; }, 600ms);
                screenshot(window_,
                           u"e2e-downloads-more-%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width));
            }
        }
        setDarkTheme(false);
        window_->resize(1280, 800);
    }

    std::unique_ptr<HeldMedia> media_;
    std::vector<Task<>> started_;
    QQuickWindow* window_ = nullptr;
};

TEST_F(DownloadsMore, FiveDownloadsRunThreeAtATimeAndEndAsSongsAndAnAlbum) {
    app::ProgramHandle program;
    window_ = startWindow(program);
    ASSERT_NE(window_, nullptr);
    QQuickItem* root = window_->contentItem();
    auto& router = app::Router::instance();

    // Three loose songs, then the album's two, which wait for a slot.
    download(u"looseSong01"_s, u"Loose Song One"_s);
    download(u"looseSong02"_s, u"Loose Song Two"_s);
    download(u"looseSong03"_s, u"Loose Song Three"_s);
    started_.push_back(manager().downloadPlaylist(
        Map{{u"playlistId"_s, u"OLAK5uy_loopback"_s}, {u"title"_s, kAlbumTitle}, {u"type"_s, u"ALBUM"_s}}));
    ASSERT_TRUE(test::runUntil([&] { return manager().getDownloadQueue().size() == 2; }, 10s));

    // The downloading page, through the downloads page's sheet.
    router.push(u"/saved/downloads_page"_s);
    ASSERT_TRUE(clickOn(u"downloadsMenu"_s));
    ASSERT_NE(waitFor(u"downloadsSheet"_s), nullptr);
    ASSERT_TRUE(clickOn(u"sheetDownloading"_s));
    ASSERT_TRUE(waitForText(root, u"inProgressTitle"_s, u"In Progress"_s));
    ASSERT_TRUE(waitForText(root, u"queuedTitle"_s, u"Queued (2)"_s));
    ASSERT_TRUE(test::runUntil([&] { return media_->waiting() == 3; }, 20s)) << "the transfers did not reach the hold";
    ASSERT_TRUE(test::runUntil(
        [&] {
            const std::vector<QQuickItem*> running = findAll(root, u"runningRow"_s);
            return running.size() == 3 &&
                   std::all_of(running.begin(), running.end(), [](QQuickItem* row) { return barOf(row) > 0.2; });
        },
        20s))
        << "three running rows whose bars moved: " << bars();
    const std::vector<QQuickItem*> queued = findAll(root, u"queuedRow"_s);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->property("title"), u"Album Song One"_s);
    EXPECT_EQ(barOf(queued[0]), 0.0);
    EXPECT_EQ(barOf(queued[1]), 0.0);
    shoot(u"downloading"_s);

    // The first transfer ends: the fourth song runs, and its bar moves.
    media_->releaseOne();
    ASSERT_TRUE(test::runUntil([&] { return barOf(rowTitled(root, u"runningRow"_s, u"Album Song One"_s)) > 0.2; }, 20s))
        << "the fourth song's bar did not move";
    EXPECT_TRUE(waitForText(root, u"queuedTitle"_s, u"Queued (1)"_s));
    EXPECT_EQ(findAll(root, u"runningRow"_s).size(), 3u);
    EXPECT_EQ(musicFiles().size(), 1);
    screenshot(window_, u"e2e-downloads-more-downloading-fourth-1280"_s);

    media_->releaseAll();
    ASSERT_TRUE(test::runUntil([&] { return manager().idle(); }, 60s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"runningRow"_s) == nullptr; }));
    EXPECT_EQ(musicFiles().size(), 5);

    // The downloads page: the loose songs first, then the album.
    ASSERT_TRUE(back(u"/saved/downloads_page"_s, u"downloadingPage"_s));
    ASSERT_TRUE(test::runUntil([&] {
        const std::vector<QQuickItem*> rows = findAll(root, u"downloadRow"_s);
        return rows.size() == 2 && rows[0]->property("title") == u"Songs"_s &&
               rows[0]->property("subtitle") == u"3 Songs"_s && rows[1]->property("title") == kAlbumTitle &&
               rows[1]->property("subtitle") == u"2 Songs"_s;
    })) << "no loose songs and album rows";
    screenshot(window_, u"e2e-downloads-more-page-1280"_s);

    // The album's page plays from its files: no byte of the media host.
    ASSERT_TRUE(clickRow(u"downloadRow"_s, kAlbumTitle));
    ASSERT_TRUE(waitForText(root, u"downloadPlaylistCount"_s, u"2 Songs"_s));
    ASSERT_TRUE(test::runUntil([&] { return findAll(root, u"downloadedSongTile"_s).size() == 2; }));
    shoot(u"album"_s);
    const std::size_t asked = mediaRequests();
    const qint64 played = fileSize(pcm_);
    ASSERT_TRUE(clickOn(u"playAllButton"_s));
    ASSERT_TRUE(waitForText(root, u"miniPlayerTitle"_s, u"Album Song One"_s)) << "Play All played nothing";
    EXPECT_TRUE(test::runUntil([&] { return fileSize(pcm_) > played + 200'000; }, 30s)) << "no sound came out";
    EXPECT_EQ(mediaRequests(), asked);
    app::sl().get<services::MediaPlayer>().player().pause();

    // A file removed by hand shows as lost; its re-download brings it back.
    const QString lostPath = downloads().get(u"albumSong02"_s)[u"path"_s].textOr();
    ASSERT_TRUE(QFile::remove(lostPath));
    ASSERT_TRUE(back(u"/saved/downloads_page"_s, u"downloadPlaylistPage"_s));
    ASSERT_TRUE(clickRow(u"downloadRow"_s, kAlbumTitle));
    QQuickItem* lost = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
        lost = rowTitled(root, u"downloadedSongTile"_s, u"Album Song Two"_s);
        const QQuickItem* status = lost == nullptr ? nullptr : findItem(lost, u"songStatus"_s);
        return status != nullptr && status->property("text") == u"File not found"_s;
    })) << "the lost file is not shown";
    shoot(u"album-lost"_s);
    lost = rowTitled(root, u"downloadedSongTile"_s, u"Album Song Two"_s);
    ASSERT_NE(lost, nullptr);
    click(window_, findItem(lost, u"redownloadButton"_s));
    ASSERT_TRUE(test::runUntil(
        [&] {
            const Value record = downloads().get(u"albumSong02"_s);
            return record[u"status"_s] == Value(u"DOWNLOADED"_s) && QFile::exists(record[u"path"_s].textOr());
        },
        30s))
        << "the re-download did not bring the song back: " << writeJson(downloads().get(u"albumSong02"_s)).toStdString()
        << " active " << manager().active().size() << " transfers " << media_->transfers() << " waiting "
        << media_->waiting();
    EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"redownloadButton"_s) == nullptr; }));
    EXPECT_EQ(musicFiles().size(), 5);

    // Delete All Songs while three run and two wait: no record, no file, and
    // none once the host lets the transfers go.
    ASSERT_TRUE(back(u"/saved/downloads_page"_s, u"downloadPlaylistPage"_s));
    media_->hold();
    for (int i = 1; i <= 5; ++i) {
        download(u"goneSongs0%1"_s.arg(i), u"Deleted Song %1"_s.arg(i));
    }
    ASSERT_TRUE(
        test::runUntil([&] { return manager().active().size() == 3 && manager().getDownloadQueue().size() == 2; }));
    ASSERT_TRUE(test::runUntil([&] { return media_->waiting() == 3; }, 20s))
        << "transfers " << media_->transfers() << " waiting " << media_->waiting() << " active "
        << manager().active().size();
    ASSERT_TRUE(clickOn(u"downloadsMenu"_s));
    ASSERT_TRUE(clickOn(u"sheetDeleteAll"_s));
    ASSERT_TRUE(clickOn(u"confirmDone"_s));
    ASSERT_TRUE(test::runUntil([&] { return downloads().length() == 0; }));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"downloadRow"_s) == nullptr; }));
    EXPECT_TRUE(musicFiles().isEmpty());
    const int transfers = media_->transfers();
    media_->releaseAll();
    ASSERT_TRUE(test::runUntil([&] { return manager().idle(); }, 60s));
    test::runUntil([] { return false; }, 1s);
    EXPECT_EQ(downloads().length(), 0);
    EXPECT_TRUE(musicFiles().isEmpty()) << musicFiles().join(u", "_s).toStdString();
    EXPECT_EQ(media_->transfers(), transfers) << "a waiting song started after Delete All";
    stopPlaying(program);
}

}  // namespace
}  // namespace tunora::e2e
