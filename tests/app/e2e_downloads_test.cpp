// The download pages as a user drives them through the real window, against
// the loopback video service whose media host holds the transfer until the
// case lets it go: the song window's Download, the running row's bar on the
// downloading page (reached through the downloads sheet), the downloads page
// with its collection, the collection's page with a file removed by hand,
// and Delete All Songs with its confirm.
//
// Screenshots of each page and sheet at 1280 and 420 wide, light and dark,
// and once in Urdu, are written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "generated/l10n/accessor_base.h"
#include "larder/larder.h"
#include "services/downloads/download_manager.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

constexpr qint64 kSongBytes = 600 * 1024;
// About three seconds a transfer: the bar is seen moving.
constexpr qint64 kBytesPerSecond = 200 * 1024;

class Downloads : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        // The song as an mp4 audio stream, which is what is downloaded.
        const unspool::test::FakeAudioStream stream{.tag = 140,
                                                    .bitrate = 128000,
                                                    .size = kSongBytes,
                                                    .path = u"/media/song.m4a"_s,
                                                    .mimeType = uR"(audio/mp4; codecs=\"mp4a.40.2\")"_s};
        video_.streams({stream});
        test::FakeRoute route;
        route.handler = [this](const HttpServerRequest& request, HttpResponder& responder) {
            return serveHeld(&held_, request.method == "GET", &songBytes_, responder);
        };
        video_.server.on("", stream.path, std::move(route));
    }

    // The media answer: a GET waits while `held`, then the bytes come at
    // the pace above. A coroutine of its own, so that what it uses lives in
    // its frame rather than in a handler that may go first.
    static Task<> serveHeld(const bool* held, bool get, const QByteArray* bytes, HttpResponder& responder) {
        while (get && *held) {
            co_await responder.delay(10ms);
        }
        HttpHeaders headers;
        headers.add("Content-Type", "audio/mp4");
        co_await serveByteRanges(responder, bytes->size(), std::move(headers),
                                 [bytes](qint64 start, qint64 end) -> Task<ByteSource> {
                                     co_return pacedSource(bytes->mid(start, end - start), kBytesPerSecond);
                                 });
    }

    static void setDark(bool dark) {
        test::run(app::sl().get<services::SettingsManager>().setSettings(Map{{u"THEME_MODE"_s, dark ? 2 : 1}}));
    }
    // Light and dark at 1280 and 420 wide.
    void shoot(QQuickWindow* window, const QString& name) {
        for (const bool dark : {false, true}) {
            setDark(dark);
            for (const int width : {1280, 420}) {
                window->resize(width, 800);
                // The branch strip slides to its new place after a resize.
                test::runUntil([] { return false; }, 600ms);
                screenshot(window, u"e2e-downloads-%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width));
            }
        }
        setDark(false);
        window->resize(1280, 800);
    }
    QStringList musicFiles() const {
        return QDir(home_.file(u"downloads/Tunora/Music"_s)).entryList({u"*.m4a"_s}, QDir::Files);
    }
    QQuickItem* waitFor(QQuickWindow* window, const QString& name) {
        QQuickItem* item = nullptr;
        test::runUntil([&] { return (item = findItem(window->contentItem(), name)) != nullptr; }, 10s);
        return item;
    }
    // The downloads sheet through the downloads page's menu button, once
    // the Saved branch has settled: it takes no click while a page slides in
    // or out.
    QQuickItem* openDownloadsSheet(QQuickWindow* window) {
        QQuickItem* menu = waitFor(window, u"downloadsMenu"_s);
        if (menu == nullptr || !branchSettled(window->contentItem(), kSavedBranch)) {
            return nullptr;
        }
        click(window, menu);
        return waitFor(window, u"downloadsSheet"_s);
    }

    // The song window's Download on the search result, opened by a right
    // click; whether the download started.
    bool downloadFromSearch(QQuickWindow* window) {
        QQuickItem* row = searchForSongRow(window, kQuery);
        if (row == nullptr || !waitForRest(window, row)) {
            return false;
        }
        QTest::mouseClick(window, Qt::RightButton, {}, centreOf(row, 0.3));
        QQuickItem* download = nullptr;
        if (!test::runUntil(
                [&] {
                    download = findItem(window->contentItem(), QString(),
                                        [](QQuickItem* item) { return item->property("label") == u"Download"_s; });
                    return download != nullptr;
                },
                5s)) {
            return false;
        }
        click(window, download);
        auto& manager = app::sl().get<services::DownloadManager>();
        return test::runUntil([&] { return manager.active().size() == 1; }, 10s);
    }
    // Whether the empty-page line named `name` shows, with its words.
    bool saysEmpty(QQuickWindow* window, const QString& name) {
        QQuickItem* empty = nullptr;
        return test::runUntil([&] {
                   empty = findItem(window->contentItem(), name);
                   return empty != nullptr && empty->isVisible();
               }) &&
               showsText(empty, u"No Songs"_s);
    }
    // The subtitle of the Saved page's Downloads card, once the card shows.
    QString downloadsCardSubtitle(QQuickWindow* window) {
        QQuickItem* card = nullptr;
        const auto titled = [](QQuickItem* item) {
            const QQuickItem* text = findItem(item, u"libraryCardTitle"_s);
            return text != nullptr && text->property("text") == u"Downloads"_s;
        };
        test::runUntil([&] { return (card = findItem(window->contentItem(), u"libraryCard"_s, titled)) != nullptr; });
        const QQuickItem* text = card ? findItem(card, u"libraryCardSubtitle"_s) : nullptr;
        return text ? text->property("text").toString() : QString();
    }

    bool held_ = true;
    const QByteArray songBytes_ = test::FakeHttpServer::pattern(0, kSongBytes);
};

TEST_F(Downloads, ASongDownloadedFromSearchShowsItsProgressAndDeleteAllRemovesIt) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    auto& manager = app::sl().get<services::DownloadManager>();
    auto& router = app::Router::instance();

    // The song window's Download, opened by a right click on the result.
    QQuickItem* row = searchForSongRow(window, kQuery);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(waitForRest(window, row));
    QTest::mouseClick(window, Qt::RightButton, {}, centreOf(row, 0.3));
    QQuickItem* download = nullptr;
    ASSERT_TRUE(test::runUntil(
        [&] {
            download =
                findItem(root, QString(), [](QQuickItem* item) { return item->property("label") == u"Download"_s; });
            return download != nullptr;
        },
        5s))
        << "no song window";
    click(window, download);
    ASSERT_TRUE(test::runUntil([&] { return manager.active().size() == 1; }, 10s));

    // The downloads page (the library's tile pushes this route), its sheet,
    // and the downloading page with the running row.
    router.push(u"/saved/downloads_page"_s);
    QQuickItem* sheet = openDownloadsSheet(window);
    ASSERT_NE(sheet, nullptr) << "no downloads sheet";
    shoot(window, u"sheet"_s);
    click(window, waitFor(window, u"sheetDownloading"_s));
    ASSERT_TRUE(waitForText(root, u"inProgressTitle"_s, u"In Progress"_s));
    QQuickItem* bar = waitFor(window, u"downloadingBar"_s);
    ASSERT_NE(bar, nullptr) << "no running row";
    EXPECT_EQ(bar->property("value").toDouble(), 0.0);
    shoot(window, u"downloading-held"_s);

    // Released: the bar moves, then the row leaves for the downloads.
    held_ = false;
    ASSERT_TRUE(test::runUntil(
        [&] {
            QQuickItem* moving = findItem(root, u"downloadingBar"_s);
            return moving != nullptr && moving->property("value").toDouble() > 0.1;
        },
        20s))
        << "the bar did not move";
    screenshot(window, u"e2e-downloads-downloading-moving-1280"_s);
    ASSERT_TRUE(test::runUntil([&] { return manager.idle(); }, 30s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"runningRow"_s) == nullptr; }));
    EXPECT_EQ(musicFiles().size(), 1);

    // Back on the downloads page: the loose songs' row.
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return router.location() == u"/saved/downloads_page"_s; }));
    QQuickItem* songs = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
        songs = findItem(root, u"downloadRow"_s);
        return songs != nullptr && songs->property("title") == u"Songs"_s && songs->property("subtitle") == u"1 Song"_s;
    })) << "no loose songs row";
    shoot(window, u"page"_s);
    // A right click opens the collection's sheet; Escape closes it.
    QTest::mouseClick(window, Qt::RightButton, {}, centreOf(waitFor(window, u"downloadRow"_s), 0.3));
    ASSERT_NE(waitFor(window, u"downloadDetailsSheet"_s), nullptr) << "no collection sheet";
    EXPECT_NE(findItem(root, u"sheetPlayNext"_s), nullptr);
    shoot(window, u"collection-sheet"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"downloadDetailsSheet"_s) == nullptr; }));
    l10n::applyInterfaceLanguage(u"ur"_s);
    EXPECT_TRUE(waitForRest(window, waitFor(window, u"downloadRow"_s)));
    screenshot(window, u"e2e-downloads-page-urdu-1280"_s);
    l10n::applyInterfaceLanguage(u"en"_s);
    EXPECT_TRUE(waitForRest(window, waitFor(window, u"downloadRow"_s)));

    // The collection's page (the rows were made again for the language);
    // a file removed by hand shows as lost.
    click(window, waitFor(window, u"downloadRow"_s));
    ASSERT_NE(waitFor(window, u"downloadedSongTile"_s), nullptr) << "no song on the collection's page";
    EXPECT_EQ(findItem(root, u"redownloadButton"_s), nullptr);
    shoot(window, u"collection"_s);
    for (const QString& file : musicFiles()) {
        QFile::remove(home_.file(u"downloads/Tunora/Music/"_s) + file);
    }
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return router.location() == u"/saved/downloads_page"_s; }));
    click(window, waitFor(window, u"downloadRow"_s));
    ASSERT_TRUE(waitForText(root, u"songStatus"_s, u"File not found"_s)) << "the lost file is not shown";
    EXPECT_NE(waitFor(window, u"redownloadButton"_s), nullptr);
    shoot(window, u"collection-lost"_s);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return router.location() == u"/saved/downloads_page"_s; }));

    // Delete All Songs: No keeps everything and the sheet; Yes removes it all.
    ASSERT_NE(openDownloadsSheet(window), nullptr);
    click(window, waitFor(window, u"sheetDeleteAll"_s));
    QQuickItem* no = waitFor(window, u"confirmCancel"_s);
    ASSERT_NE(no, nullptr) << "no confirm sheet";
    shoot(window, u"confirm"_s);
    click(window, no);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"confirmCancel"_s) == nullptr; }));
    EXPECT_NE(findItem(root, u"downloadsSheet"_s), nullptr) << "No closed the downloads sheet";
    EXPECT_EQ(larder::Larder().box(u"DOWNLOADS"_s)->length(), 1);
    click(window, waitFor(window, u"sheetDeleteAll"_s));
    click(window, waitFor(window, u"confirmDone"_s));
    ASSERT_TRUE(test::runUntil([&] { return larder::Larder().box(u"DOWNLOADS"_s)->length() == 0; }));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"downloadsSheet"_s) == nullptr; }));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"downloadRow"_s) == nullptr; }));
    EXPECT_TRUE(musicFiles().isEmpty());
    EXPECT_TRUE(saysEmpty(window, u"downloadsEmpty"_s)) << "the empty downloads page says nothing";
    screenshot(window, u"e2e-downloads-page-empty-1280"_s);
    shoot(window, u"page-empty"_s);
}

// The program closed while its one download ran: after the restart the
// song shows as lost (not "Downloading" for ever), the Saved page counts
// what the downloads page lists, and Restore Missing Songs fetches it again
// into one file. With nothing running the downloading page says so.
TEST_F(Downloads, ADownloadCutShortByARestartShowsLostAndIsRestored) {
    app::ProgramHandle program;
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(downloadFromSearch(window)) << "the download did not start";
    ASSERT_EQ(larder::Larder().box(u"DOWNLOADS"_s)->get(kVideoId)[u"status"_s], Value(u"DOWNLOADING"_s));

    window = restartWindow(program);
    ASSERT_NE(window, nullptr);
    // The new window takes the keys the old one had.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QQuickItem* root = window->contentItem();
    auto& router = app::Router::instance();
    auto& manager = app::sl().get<services::DownloadManager>();
    router.goBranch(kSavedBranch);
    EXPECT_EQ(downloadsCardSubtitle(window), u"1 Song"_s);

    // The loose songs' page: the song is lost, with its refresh button.
    router.push(u"/saved/downloads_page"_s);
    QQuickItem* songs = waitFor(window, u"downloadRow"_s);
    ASSERT_NE(songs, nullptr) << "no loose songs row";
    ASSERT_TRUE(branchSettled(root, kSavedBranch));
    EXPECT_EQ(findItem(root, u"downloadsEmpty"_s, [](QQuickItem* item) { return item->isVisible(); }), nullptr);
    click(window, songs);
    ASSERT_TRUE(waitForText(root, u"songStatus"_s, u"File not found"_s))
        << "the interrupted download is not shown lost";
    EXPECT_NE(waitFor(window, u"redownloadButton"_s), nullptr);
    screenshot(window, u"e2e-downloads-interrupted-1280"_s);
    ASSERT_TRUE(branchSettled(root, kSavedBranch));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return router.location() == u"/saved/downloads_page"_s; }))
        << router.location().toStdString();

    // Nothing runs: the downloading page says so.
    ASSERT_NE(openDownloadsSheet(window), nullptr) << "no downloads sheet";
    click(window, waitFor(window, u"sheetDownloading"_s));
    EXPECT_TRUE(saysEmpty(window, u"downloadingEmpty"_s)) << "the empty downloading page says nothing";
    shoot(window, u"downloading-empty"_s);
    ASSERT_TRUE(branchSettled(root, kSavedBranch));
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return router.location() == u"/saved/downloads_page"_s; }))
        << router.location().toStdString();

    // Restore Missing Songs fetches it again: one file, shown downloaded.
    held_ = false;
    ASSERT_NE(openDownloadsSheet(window), nullptr) << "no downloads sheet";
    click(window, waitFor(window, u"sheetRestore"_s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"downloadsSheet"_s) == nullptr; }));
    ASSERT_TRUE(test::runUntil(
        [&] {
            return manager.idle() &&
                   larder::Larder().box(u"DOWNLOADS"_s)->get(kVideoId)[u"status"_s] == Value(u"DOWNLOADED"_s);
        },
        30s))
        << "Restore Missing Songs did not fetch the song";
    EXPECT_EQ(musicFiles().size(), 1);
    click(window, waitFor(window, u"downloadRow"_s));
    ASSERT_NE(waitFor(window, u"downloadedSongTile"_s), nullptr);
    EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"redownloadButton"_s) == nullptr; }));
    EXPECT_TRUE(test::runUntil([&] {
        const QQuickItem* status = findItem(root, u"songStatus"_s);
        return status != nullptr && status->property("text") != u"File not found"_s;
    }));
}

}  // namespace
}  // namespace tunora::e2e
