/*
 * Drives a DownloadManager through downloads, deletes, restarts and restores against a loopback
 * video service, then compares stored records, published lists, media requests and the music
 * folder. VideoService answers the page, player and media calls, and tests change its sets and
 * delay to hold, refuse or slow a transfer. DownloadTest builds the manager over the base
 * fixture's storage with a clock the tests can set. A restart is acted out by dropping the manager
 * and building another over the same storage. Published lists may follow a stored record later, so
 * tests turn the event loop before they count or compare them.
 */
#include "services/downloads/download_manager.h"
#include "storage_fixture.h"

#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "youtube_unspool/unspool_test_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::json;
using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;
using tunora::test::readFile;
using tunora::test::run;
using tunora::test::runUntil;

// A song is 204800 bytes. Asked for whole, it goes out as twelve pieces of 16384 bytes and a last
// one of 8192, so a transfer has many steps at which it can report progress or be stopped.
constexpr qint64 kSize = 200 * 1024;
constexpr qint64 kPiece = 16 * 1024;

// The video service on the loopback: the watch page, the player answer of
// every video (a muxed stream, which the resolution probes, then audio-only
// streams of itag 140 (mp4, 130 kb/s), 139 (mp4, 48 kb/s) and 251 (webm,
// 160 kb/s)), and the media at "/media/<video id>/<itag>", answered by the
// "range" query parameter. A video can be held (its media answer waits),
// refused (403) or given webm only.
struct VideoService {
    // The handlers capture this, so the object has to stay where it was built. player() and
    // media() are static and take it as a pointer parameter, which is kept in their coroutine
    // frames for as long as they are suspended.
    VideoService() {
        server.on("GET", u"/watch"_s, unspool::test::page(unspool::test::watchPageHtml()));
        server.on("GET", u"/muxed"_s, FakeRoute{.body = QByteArray(1000, 'm')});
        server.on("POST", u"/youtubei/v1/player"_s,
                  FakeRoute{.handler = [this](const HttpServerRequest& request,
                                              HttpResponder& responder) {
                      return player(this, request, responder);
                  }});
        server.onPrefix("GET", u"/media/"_s,
                        FakeRoute{.handler = [this](const HttpServerRequest& request,
                                                    HttpResponder& responder) {
                            return media(this, request, responder);
                        }});
    }

    // Builds the answer from the id in the request body, so one handler serves any song. The
    // stream addresses start with the server's own base address, which brings the media requests
    // back to this object.
    static QByteArray playerAnswer(VideoService* service, const HttpServerRequest& request) {
        const QString id = parseJson(QByteArrayView(request.body))[u"videoId"_s].textOr();
        const QString origin = service->server.baseUrl().toString();
        // The first arg() fills %1 in both places, the itag and the end of the address; the one
        // with three strings then fills %2 to %4 in a single pass. For itag 140 of vid(1) the
        // address ends in /media/song0000001/140, which media() takes apart again.
        const auto audio = [&](int itag, const char* mime, int bitrate) {
            return QStringLiteral(R"({"itag": %1, "url": "%2/media/%3/%1", "mimeType": "%4",
                "bitrate": %5, "contentLength": "%6"})")
                .arg(itag)
                .arg(origin, id, QString::fromUtf8(mime))
                .arg(bitrate)
                .arg(kSize);
        };
        // The webm stream comes first and has the highest bitrate, 160000, so a choice by place or
        // bitrate alone would take 251. An id in webmOnly leaves no mp4 audio to choose. The
        // backslashes in the raw strings reach the JSON text and escape the quotes there.
        QStringList adaptive{audio(251, R"(audio/webm; codecs=\"opus\")", 160000)};
        if (!service->webmOnly.contains(id)) {
            adaptive << audio(140, R"(audio/mp4; codecs=\"mp4a.40.2\")", 130000)
                     << audio(139, R"(audio/mp4; codecs=\"mp4a.40.5\")", 48000);
        }
        const QString body = QStringLiteral(R"({"playabilityStatus": {"status": "OK"},
            "streamingData": {"formats": [{"itag": 18, "url": "%1/muxed?ratebypass=yes",
              "mimeType": "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "bitrate": 500000,
              "width": 640, "height": 360, "fps": 30, "qualityLabel": "360p", "contentLength": "1000"}],
            "adaptiveFormats": [%2]}})")
                                 .arg(origin, adaptive.join(u','));
        return body.toUtf8();
    }

    static Task<> player(VideoService* service, const HttpServerRequest& request,
                         HttpResponder& responder) {
        HttpHeaders headers{{"Content-Type", "application/json"}};
        QByteArray body = playerAnswer(service, request);
        co_await responder.send(200, std::move(headers), std::move(body));
    }

    // A value of 0-65535 gives the two parts 0 and 65535. Without a range the empty value splits
    // into one empty part, so the caller checks for a size of two before it reads them.
    static QStringList rangeOf(const HttpServerRequest& request) {
        return request.query().queryItemValue(u"range"_s).split(u'-');
    }

    static Task<> media(VideoService* service, const HttpServerRequest& request,
                        HttpResponder& responder) {
        // The leading slash gives an empty first part: /media/song0000001/140 becomes an empty
        // string, media, the id and the itag. That puts the id at index 2.
        const QStringList parts = request.path.split(u'/');
        const QString id = parts.value(2);
        // Recorded before the hold, so a test can wait until a request has arrived and is being
        // held. The entry reads song0000001/140, and its itag shows which stream was picked.
        // Refused requests are counted too.
        service->mediaRequests.push_back(parts.mid(2).join(u'/'));
        // The set is read again every 5 ms, so a test lets the answer go on by erasing the id.
        // Refusal is looked at after the wait, not before it.
        while (service->held.contains(id)) {
            co_await responder.delay(5ms);
        }
        if (service->refused.contains(id)) {
            co_await responder.send(403);
            co_return;
        }
        qint64 from = 0;
        qint64 to = kSize;
        const QStringList range = rangeOf(request);
        if (range.size() == 2) {
            // The end of a range is inclusive: 0-65535 becomes from 0 and to 65536, a length of
            // 65536. Both ends are cut to kSize, so a range that runs past the song gets the bytes
            // there are.
            from = std::min(range[0].toLongLong(), kSize);
            to = std::min(range[1].toLongLong() + 1, kSize);
        }
        HttpHeaders headers{{"Content-Type", "audio/mp4"}};
        co_await responder.start(200, std::move(headers), to - from);
        for (qint64 at = from; at < to; at += kPiece) {
            // The pattern is taken at the offset within the whole song, not within the range, so
            // ranges fetched one by one still join up to the bytes of source().
            co_await responder.write(FakeHttpServer::pattern(at, std::min(kPiece, to - at)));
            if (service->pieceDelay.count() > 0) {
                co_await responder.delay(service->pieceDelay);
            }
        }
        co_await responder.finish();
    }

    static QByteArray source() { return FakeHttpServer::pattern(0, kSize); }

    FakeHttpServer server;
    // These sets hold video ids and are read while requests are answered, so a change also reaches
    // a song already asked for: held at the next poll, refused when the hold ends, webmOnly at the
    // next player answer.
    std::set<QString> held;
    std::set<QString> refused;
    std::set<QString> webmOnly;
    std::chrono::milliseconds pieceDelay{0};
    QStringList mediaRequests;
};

// An empty album leaves the key out. The title follows from the id, Title song0000001 for vid(1),
// and the tests derive the expected file names from it.
devuduv::ItemMap song(const QString& videoId, const QString& album = {}) {
    Map map{{u"videoId"_s, videoId}, {u"title"_s, u"Title "_s + videoId}};
    if (!album.isEmpty()) {
        map.insert(u"album"_s, Map{{u"name"_s, album}, {u"id"_s, u"MPRE1"_s}});
    }
    return map;
}

// A record as an earlier run could have left it: in the songs collection and without a path, which
// a test adds when it needs one. Tests put it straight into the box, so no download is started for
// it.
Map withStatusJson(const QString& videoId, const char* status) {
    Map record = song(videoId);
    record.insert(u"status"_s, QString::fromUtf8(status));
    record.insert(u"playlists"_s,
                  Map{{u"songs"_s, Map{{u"title"_s, u"Songs"_s}, {u"timestamp"_s, 1}}}});
    return record;
}

// Eleven characters, as video ids are.
QString vid(int n) { return u"song%1"_s.arg(n, 7, 10, QChar(u'0')); }

class DownloadTest : public test::StorageTest {
  protected:
    // The base set-up comes first, because makeManager() dereferences the storage, settings and
    // client of the base fixture.
    void SetUp() override {
        StorageTest::SetUp();
        makeManager();
    }
    void TearDown() override {
        // A held answer would keep its transfer, and with it the manager, from ever becoming idle.
        // The manager then goes before the base tear-down, since it works on the storage that
        // belongs to the base.
        video.held.clear();
        EXPECT_TRUE(runUntil([this] { return manager->idle(); }));
        manager.reset();
        StorageTest::TearDown();
    }

    // Also used for the second manager of a restart. Tests reset the old one first: the assignment
    // would destroy it only after the new one was built, and for a while two managers would work
    // on one storage. The clock reads millis at each call, so a later change of the field takes
    // effect.
    void makeManager() {
        DownloadManager::Options options;
        options.clock = [this] { return millis; };
        options.unspool = unspool::test::fakeConfig(video.server);
        manager = std::make_unique<DownloadManager>(*storage, *settings, *client, options);
    }

    // Starts a download without waiting for its end. When it returns, the song is already in
    // active() or queue(), and several tests read those before the loop turns again.
    void start(const Map& song) { detach(manager->downloadSong(song), "test download"); }
    // An id without a record gives a null Value, which is how the tests tell that a record is
    // gone.
    Value record(const QString& id) { return downloadsBox().get(id); }
    QString status(const QString& id) { return record(id)[u"status"_s].textOr(); }
    bool reaches(const QString& id, const QString& wanted) {
        return runUntil([&] { return status(id) == wanted; });
    }
    QStringList statuses(const QStringList& ids) {
        QStringList all;
        for (const QString& id : ids) {
            all << status(id);
        }
        return all;
    }
    QStringList queue() {
        QStringList ids;
        for (const Value& waiting : manager->getDownloadQueue()) {
            ids << waiting[u"videoId"_s].toText();
        }
        return ids;
    }
    QStringList active() { return QStringList(manager->active().begin(), manager->active().end()); }
    // The list comes sorted by name, so it can be compared with a literal list. Hidden files are
    // not in it.
    QStringList musicFiles() {
        return QDir(paths().musicPath).entryList(QDir::Files | QDir::System);
    }

    VideoService video;
    // Stands still unless a test moves it, so timestamps can be compared exactly.
    std::int64_t millis = 1000;
    // Declared after video and millis, which it uses through its options, so it is destroyed
    // before them.
    std::unique_ptr<DownloadManager> manager;
};

// The song names no collection, so it joins songs, stamped with the clock's 1000. Its progress
// notifier is dropped once the transfer has ended.
TEST_F(DownloadTest, ASongIsFetchedSavedAndRecorded) {
    run(manager->downloadSong(song(vid(1))));
    const Value stored = record(vid(1));
    EXPECT_EQ(stored[u"status"_s], Value(u"DOWNLOADED"_s));
    EXPECT_EQ(stored[u"title"_s], Value(u"Title "_s + vid(1)));
    EXPECT_EQ(stored[u"playlists"_s], json(R"({"songs": {"title": "Songs", "timestamp": 1000}})"));
    const QString path = stored[u"path"_s].toText();
    EXPECT_EQ(path, paths().musicPath + u"/Title "_s + vid(1) + u".m4a"_s);
    EXPECT_EQ(readFile(path), VideoService::source());
    EXPECT_EQ(manager->getProgressNotifier(vid(1)), nullptr);
    // The highest-bitrate mp4 stream at the default quality.
    EXPECT_EQ(video.mediaRequests, QStringList{vid(1) + u"/140"_s});

    // The record is in the box by now, but the published list may follow later. The collection
    // songs must then hold the very same record.
    ASSERT_TRUE(runUntil([&] { return manager->downloads().value().size() == 1; }));
    EXPECT_EQ(manager->downloads().value()[0], stored);
    const Value songs = manager->playlists().value()[u"songs"_s];
    EXPECT_EQ(songs[u"type"_s], Value(u"SONGS"_s));
    EXPECT_EQ(songs[u"songs"_s][0], stored);
}

// Of the two mp4 streams, 139 has 48000 and 140 has 130000.
TEST_F(DownloadTest, LowQualityTakesTheLowestBitrateMp4Stream) {
    settings->setDownloadQuality(AudioQuality::Low);
    run(manager->downloadSong(song(vid(1))));
    EXPECT_EQ(video.mediaRequests, QStringList{vid(1) + u"/139"_s});
    EXPECT_EQ(status(vid(1)), u"DOWNLOADED"_s);
}

TEST_F(DownloadTest, ThreeRunAtOnceAndTheRestWaitInOrder) {
    const QStringList ids{vid(1), vid(2), vid(3), vid(4), vid(5)};
    for (const QString& id : ids) {
        video.held.insert(id);
        start(song(id));
    }
    EXPECT_EQ(active(), (QStringList{vid(1), vid(2), vid(3)}));
    EXPECT_EQ(queue(), (QStringList{vid(4), vid(5)}));
    // The held answers keep the three slots taken, so three requests are as many as can arrive
    // here. Waiting for five would end in a timeout.
    ASSERT_TRUE(runUntil([&] { return video.mediaRequests.size() == 3; }));
    EXPECT_EQ(statuses(ids), (QStringList{u"DOWNLOADING"_s, u"DOWNLOADING"_s, u"DOWNLOADING"_s,
                                          u"QUEUED"_s, u"QUEUED"_s}));
    EXPECT_NE(manager->getProgressNotifier(vid(1)), nullptr);
    EXPECT_EQ(manager->getProgressNotifier(vid(4)), nullptr);

    // The second finishes first: the oldest waiting song takes its slot.
    video.held.erase(vid(2));
    ASSERT_TRUE(reaches(vid(2), u"DOWNLOADED"_s));
    ASSERT_TRUE(reaches(vid(4), u"DOWNLOADING"_s));
    EXPECT_EQ(status(vid(5)), u"QUEUED"_s);
    EXPECT_EQ(queue(), QStringList{vid(5)});
    EXPECT_EQ(active(), (QStringList{vid(1), vid(3), vid(4)}));

    // One release frees one slot, so vid(5) gets its turn while vid(3) and vid(4) are still held.
    video.held.erase(vid(1));
    ASSERT_TRUE(reaches(vid(5), u"DOWNLOADING"_s));
    video.held.clear();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_EQ(statuses(ids), QStringList(5, u"DOWNLOADED"_s));
    EXPECT_EQ(musicFiles().size(), 5);
    EXPECT_TRUE(manager->progress().empty());
}

TEST_F(DownloadTest, ASongAskedForTwiceWhileWaitingIsFetchedOnce) {
    for (int i = 1; i <= 3; ++i) {
        video.held.insert(vid(i));
        start(song(vid(i)));
    }
    start(song(vid(4)));
    start(song(vid(4)));
    // The queue itself keeps both entries; the repeat has to be dropped later without a transfer.
    // That is why one request for vid(4) and four files are expected below, with no second copy
    // under a counted name.
    EXPECT_EQ(queue(), (QStringList{vid(4), vid(4)}));
    video.held.clear();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_EQ(status(vid(4)), u"DOWNLOADED"_s);
    EXPECT_EQ(video.mediaRequests.filter(vid(4)).size(), 1);
    EXPECT_EQ(musicFiles().size(), 4);
}

TEST_F(DownloadTest, ProgressRisesWithEachChunk) {
    video.pieceDelay = 2ms;
    // The hold gives the test time to add its listener before the first byte arrives. The pause
    // after each piece then spreads the body out, so that it does not arrive in one go.
    video.held.insert(vid(1));
    start(song(vid(1)));
    ASSERT_TRUE(runUntil([&] { return manager->getProgressNotifier(vid(1)) != nullptr; }));
    // The shared pointer keeps the notifier alive after the manager has let go of it at the end of
    // the transfer, so its listener and value stay usable here.
    const std::shared_ptr<DownloadManager::Progress> progress =
        manager->getProgressNotifier(vid(1));
    EXPECT_EQ(progress->value(), 0.0);
    std::vector<double> seen;
    progress->addListener([&] { seen.push_back(progress->value()); });
    video.held.clear();
    ASSERT_TRUE(reaches(vid(1), u"DOWNLOADED"_s));
    // One piece is 16384 of 204800 bytes, or 0.08. The first report stays below 0.5 even if six
    // pieces come together (0.48), and the last has to be exactly 1.0.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.front(), 0.5);
    EXPECT_EQ(seen.back(), 1.0);
    ASSERT_TRUE(runUntil([&] { return manager->progress().empty(); }));
}

TEST_F(DownloadTest, AFailedTransferLeavesTheRecordDeleted) {
    // The member pointer names the set of VideoService that the case's id goes into. The first
    // case fails late, at the media answer with 403; the second fails earlier, when no stream
    // suits, and sends no media request.
    struct Case {
        const char* name;
        std::set<QString> VideoService::*set;
    };
    const Case cases[] = {
        {"the media host refuses", &VideoService::refused},
        {"no mp4 audio stream", &VideoService::webmOnly},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = vid(++n);
        (video.*c.set).insert(id);
        tunora::test::LogCapture log("default");
        run(manager->downloadSong(song(id)));
        // The record stays, marked and without a path, so the song can still be restored later.
        // The failure ends inside downloadSong(): run() returns normally and the error shows as
        // one log message.
        EXPECT_EQ(status(id), u"DELETED"_s);
        EXPECT_FALSE(record(id).toMap().contains(u"path"_s));
        EXPECT_EQ(manager->getProgressNotifier(id), nullptr);
        EXPECT_TRUE(manager->active().empty());
        EXPECT_TRUE(log.messages().filter(u"Error in _downloadSong: "_s).size() == 1)
            << log.messages().join(u'\n').toStdString();
    }
    EXPECT_TRUE(musicFiles().isEmpty());
    // The next waiting song still starts after a failure.
    video.refused.insert(vid(10));
    // vid(10) to vid(12) take the three slots and vid(13) waits. The manager becomes idle only if
    // the refused transfer gives its slot back like the others.
    for (int i = 10; i < 14; ++i) {
        start(song(vid(i)));
    }
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_EQ(statuses({vid(10), vid(11), vid(12), vid(13)}),
              (QStringList{u"DELETED"_s, u"DOWNLOADED"_s, u"DOWNLOADED"_s, u"DOWNLOADED"_s}));
}

TEST_F(DownloadTest, ARestartMarksInterruptedDownloadsAndRestoreFetchesThem) {
    run(manager->downloadSong(song(vid(4))));  // downloaded, file kept
    const QString kept = record(vid(4))[u"path"_s].toText();
    run(manager->downloadSong(song(vid(3))));  // downloaded, file lost later
    QFile::remove(record(vid(3))[u"path"_s].toText());
    // The old manager goes before the records are planted, so the new one meets them at its start,
    // as the leftovers of a run that was cut short.
    manager.reset();
    run(downloadsBox().put(vid(1), withStatusJson(vid(1), "DOWNLOADING")));
    run(downloadsBox().put(vid(2), withStatusJson(vid(2), "QUEUED")));
    run(downloadsBox().put(vid(5), withStatusJson(vid(5), "DELETED")));
    video.mediaRequests.clear();

    tunora::test::LogCapture log("default");
    makeManager();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    // The start turns the unfinished DOWNLOADING and QUEUED records into DELETED and fetches
    // nothing. vid(3) still reads DOWNLOADED although its file was removed, so the start does not
    // look for files; the restore below does.
    EXPECT_EQ(
        statuses({vid(1), vid(2), vid(3), vid(4), vid(5)}),
        (QStringList{u"DELETED"_s, u"DELETED"_s, u"DOWNLOADED"_s, u"DOWNLOADED"_s, u"DELETED"_s}));
    EXPECT_EQ(log.messages().filter(u"Cleaning up interrupted download: Title "_s).size(), 2);
    EXPECT_TRUE(video.mediaRequests.isEmpty());

    ASSERT_TRUE(runUntil([&] { return manager->downloads().value().size() == 5; }));
    // Without a list it goes by the published records, hence the wait for five of them. It fetches
    // vid(1), vid(2) and vid(5), which are DELETED, and vid(3), whose file is missing. vid(4) has
    // its file and keeps its path.
    run(manager->restoreDownloads());
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_EQ(statuses({vid(1), vid(2), vid(3), vid(4), vid(5)}), QStringList(5, u"DOWNLOADED"_s));
    // Transfers run side by side, so their requests have no fixed order.
    video.mediaRequests.sort();
    EXPECT_EQ(video.mediaRequests, (QStringList{vid(1) + u"/140"_s, vid(2) + u"/140"_s,
                                                vid(3) + u"/140"_s, vid(5) + u"/140"_s}));
    EXPECT_EQ(record(vid(4))[u"path"_s], Value(kept));
    // Songs without a record are skipped.
    run(manager->restoreDownloads(List{Map{{u"videoId"_s, vid(9)}, {u"status"_s, u"DELETED"_s}}}));
    EXPECT_TRUE(manager->idle());
    EXPECT_TRUE(record(vid(9)).isNull());
}

// The program ends while a song is being fetched: the transfer wakes once
// more after the manager has gone, touches nothing of it, and leaves the
// record for the next start's clean-up.
TEST_F(DownloadTest, AManagerGoneDuringATransferLeavesItsRecordForTheNextStart) {
    video.held.insert(vid(1));
    start(song(vid(1)));
    ASSERT_TRUE(reaches(vid(1), u"DOWNLOADING"_s));
    // Both waits are needed: the status shows that the record was written, and the request shows
    // that the transfer is waiting for a held answer when the manager goes.
    ASSERT_TRUE(runUntil([&] { return !video.mediaRequests.isEmpty(); }));
    manager.reset();
    video.held.clear();
    // A condition that is never true simply turns the loop for the given time. Here that lets the
    // released answer reach what is left of the transfer before the record and the folder are
    // checked.
    runUntil([] { return false; }, 300ms);
    EXPECT_EQ(status(vid(1)), u"DOWNLOADING"_s);
    EXPECT_TRUE(musicFiles().isEmpty());

    makeManager();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_EQ(status(vid(1)), u"DELETED"_s);
}

// What the pages see after a restart: the records and collections as
// published, not only the box. A lone interrupted download is the common
// case (the program closed while one song was being fetched).
TEST_F(DownloadTest, InterruptedDownloadsArePublishedDeletedAfterARestart) {
    struct Case {
        const char* name;
        QStringList interrupted;  // statuses of the records left by the last run
    };
    const Case cases[] = {
        {"one running", {u"DOWNLOADING"_s}},
        {"one waiting", {u"QUEUED"_s}},
        {"running and waiting", {u"DOWNLOADING"_s, u"QUEUED"_s, u"QUEUED"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a manager and with an empty box, so the new manager finds just
        // the records of this case.
        manager.reset();
        run(downloadsBox().clear());
        QStringList ids;
        for (int i = 0; i < c.interrupted.size(); ++i) {
            ids << vid(i + 1);
            // The bytes behind constData() belong to a temporary that lives until the end of this
            // statement, and withStatusJson() copies them into a string before that.
            run(downloadsBox().put(
                vid(i + 1), withStatusJson(vid(i + 1), c.interrupted[i].toUtf8().constData())));
        }
        makeManager();
        ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
        // idle() speaks of transfers, not of publishing, so the loop turns a little longer before
        // the published values are read.
        runUntil([] { return false; }, 20ms);
        QStringList published;
        for (const Value& stored : manager->downloads().value()) {
            published << stored[u"status"_s].textOr();
        }
        EXPECT_EQ(published, QStringList(ids.size(), u"DELETED"_s));
        QStringList collected;
        // The first songs is the collection's key, the second the list of members inside it.
        for (const Value& member :
             manager->playlists().value().value(u"songs"_s)[u"songs"_s].toList()) {
            collected << member[u"status"_s].textOr();
        }
        EXPECT_EQ(collected, QStringList(ids.size(), u"DELETED"_s));

        // Restore Missing Songs reads the published records: each is fetched.
        video.mediaRequests.clear();
        run(manager->restoreDownloads());
        ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
        EXPECT_EQ(statuses(ids), QStringList(ids.size(), u"DOWNLOADED"_s));
        EXPECT_EQ(video.mediaRequests.size(), ids.size());
    }
}

TEST_F(DownloadTest, CollectionsGroupTheRecords) {
    // The collection brings its own songs, so none have to be asked for from the music service.
    // Their order 3, 1, 2 is not the order of ids or titles, which lets a kept order be told from
    // a sorted one.
    const Map own{{u"playlistId"_s, u"CSTMPL7"_s},
                  {u"title"_s, u"Road trip"_s},
                  {u"isPredefined"_s, false},
                  {u"songs"_s, List{song(vid(3), u"Road trip"_s), song(vid(1), u"Road trip"_s),
                                    song(vid(2), u"Road trip"_s)}}};
    millis = 5000;
    run(manager->downloadPlaylist(own));
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    // The clock stands still at 5000, so the members get stamps that rise by one with their place
    // in the list. Without that step they would be equal and could not carry the order.
    for (const auto& [id, stamp] : {std::pair{vid(3), 5000}, {vid(1), 5001}, {vid(2), 5002}}) {
        EXPECT_EQ(
            record(id)[u"playlists"_s],
            Value(Map{{u"CSTMPL7"_s, Map{{u"title"_s, u"Road trip"_s}, {u"timestamp"_s, stamp}}}}));
    }
    ASSERT_TRUE(runUntil([&] { return manager->playlists().value().contains(u"CSTMPL7"_s); }));
    const auto ids = [this](const QString& collection) {
        QStringList order;
        for (const Value& member : manager->playlists().value()[collection][u"songs"_s].toList()) {
            order << member[u"videoId"_s].toText();
        }
        return order;
    };
    EXPECT_EQ(ids(u"CSTMPL7"_s), (QStringList{vid(3), vid(1), vid(2)}));
    // Every member's album has the collection's title.
    EXPECT_EQ(manager->playlists().value()[u"CSTMPL7"_s][u"type"_s], Value(u"ALBUM"_s));

    // A downloaded song joins another collection without a second transfer.
    video.mediaRequests.clear();
    // song() names no collection, so this asks for songs. The record gains that key after CSTMPL7,
    // and the file already there serves both.
    run(manager->downloadSong(song(vid(1))));
    EXPECT_TRUE(video.mediaRequests.isEmpty());
    EXPECT_EQ(record(vid(1))[u"playlists"_s].toMap().keys(),
              (QStringList{u"CSTMPL7"_s, u"songs"_s}));
    // A song of another album turns the album into a playlist.
    run(manager->downloadSong(Value(song(vid(4), u"Other"_s)).toMap()));
    // The record comes back to downloadSong() with CSTMPL7 as its only collection, and that one is
    // added to it. The timestamp 9 is below 5000, so vid(4) is placed before the other three. Its
    // album is Other, not Road trip, and one such member is enough to change the type.
    Map joined = copyOf(record(vid(4)).toMap());
    joined.insert(u"playlists"_s,
                  Map{{u"CSTMPL7"_s, Map{{u"title"_s, u"Road trip"_s}, {u"timestamp"_s, 9}}}});
    run(manager->downloadSong(joined));
    ASSERT_TRUE(runUntil([&] {
        return manager->playlists().value()[u"CSTMPL7"_s][u"type"_s] == Value(u"PLAYLIST"_s);
    }));
    EXPECT_EQ(ids(u"CSTMPL7"_s), (QStringList{vid(4), vid(3), vid(1), vid(2)}));
    EXPECT_EQ(manager->playlists().value()[u"songs"_s][u"type"_s], Value(u"SONGS"_s));

    // Out of one of two collections: the file stays.
    const QString path = record(vid(1))[u"path"_s].toText();
    // deleteSong() takes the song out of the one collection it is given, and the file goes with
    // the last of them. vid(1) is in two, so the same call made twice shows both outcomes.
    EXPECT_EQ(run(manager->deleteSong(vid(1), path, u"songs"_s)), u"Song deleted successfully."_s);
    EXPECT_EQ(record(vid(1))[u"playlists"_s].toMap().keys(), QStringList{u"CSTMPL7"_s});
    EXPECT_TRUE(QFileInfo::exists(path));
    // Out of its last one: the record and the file go.
    EXPECT_EQ(run(manager->deleteSong(vid(1), path, u"CSTMPL7"_s)),
              u"Song deleted successfully."_s);
    EXPECT_TRUE(record(vid(1)).isNull());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Nothing to delete: the same answer, nothing changed.
    EXPECT_EQ(run(manager->deleteSong(vid(2), path, u"nope"_s)), u"Song deleted successfully."_s);
    EXPECT_EQ(run(manager->deleteSong(vid(9), {}, u"songs"_s)), u"Song deleted successfully."_s);
    EXPECT_FALSE(record(vid(2)).isNull());

    // Given just an id, updateStatus() marks the record DELETED, and it does not create a record
    // for an id that has none.
    run(manager->updateStatus(vid(2)));
    EXPECT_EQ(status(vid(2)), u"DELETED"_s);
    run(manager->updateStatus(vid(9)));
    EXPECT_TRUE(record(vid(9)).isNull());
}

TEST_F(DownloadTest, APlaylistWhoseSongsCannotBeFetchedDownloadsNothing) {
    // The fake music service answers nothing: no page of songs.
    EXPECT_THROW(run(manager->downloadPlaylist(
                     json(R"({"playlistId": "PL1", "title": "Mix", "type": "PLAYLIST"})").toMap())),
                 ProgramError);
    // Neither of these two is an error, unlike the playlist above: the artist is passed over, and
    // the local collection brings a list of songs that is empty.
    run(manager->downloadPlaylist(
        json(R"({"playlistId": "UC1", "title": "Artist", "type": "ARTIST"})").toMap()));
    run(manager->downloadPlaylist(
        json(R"({"playlistId": "CSTMPL1", "title": "Empty", "isPredefined": false, "songs": []})")
            .toMap()));
    EXPECT_TRUE(manager->idle());
    EXPECT_EQ(downloadsBox().length(), 0);
    EXPECT_TRUE(video.mediaRequests.isEmpty());
}

TEST_F(DownloadTest, ASongBeingTransferredOnlyJoinsTheNewCollection) {
    video.held.insert(vid(1));
    start(song(vid(1)));
    ASSERT_TRUE(runUntil([&] { return video.mediaRequests.size() == 1; }));
    Map again = copyOf(song(vid(1)));
    again.insert(u"playlists"_s, Map{{u"PL1"_s, Map{{u"title"_s, u"Mix"_s}, {u"timestamp"_s, 1}}}});
    again.insert(u"status"_s, u"DELETED"_s);
    // The request says DELETED, but the record of a running transfer keeps DOWNLOADING; just the
    // new collection is merged in. The write at the end of the transfer must keep that collection
    // too, so the finished record lists songs and PL1.
    run(manager->downloadSong(again));
    EXPECT_EQ(status(vid(1)), u"DOWNLOADING"_s);
    video.held.clear();
    ASSERT_TRUE(reaches(vid(1), u"DOWNLOADED"_s));
    EXPECT_EQ(record(vid(1))[u"playlists"_s].toMap().keys(), (QStringList{u"songs"_s, u"PL1"_s}));
    EXPECT_EQ(video.mediaRequests.size(), 1);
}

TEST_F(DownloadTest, ASongDeletedDuringItsTransferStaysDeleted) {
    video.held.insert(vid(1));
    start(song(vid(1)));
    ASSERT_TRUE(runUntil([&] { return video.mediaRequests.size() == 1; }));
    // No file has been saved yet, so no path is passed. The answer is still held, so the delete
    // comes first, and the transfer that wakes up afterwards must write neither the record nor a
    // file.
    run(manager->deleteSong(vid(1), {}, u"songs"_s));
    video.held.clear();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_TRUE(record(vid(1)).isNull());
    EXPECT_TRUE(musicFiles().isEmpty());

    // Deleted while it waits: its turn never comes.
    for (int i = 3; i < 7; ++i) {
        video.held.insert(vid(i));
        start(song(vid(i)));
    }
    // vid(3) to vid(5) fill the slots, which leaves vid(6) waiting. The delete takes it out of the
    // queue while the slots are still taken.
    EXPECT_EQ(queue(), QStringList{vid(6)});
    run(manager->deleteSong(vid(6), {}, u"songs"_s));
    EXPECT_TRUE(queue().isEmpty());
    video.held.clear();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_TRUE(record(vid(6)).isNull());
    EXPECT_EQ(musicFiles().size(), 3);
    for (int i = 3; i < 6; ++i) {
        run(manager->deleteSong(vid(i), record(vid(i))[u"path"_s].toText(), u"songs"_s));
    }
    EXPECT_TRUE(musicFiles().isEmpty());

    // Deleted while its bytes arrive: the transfer stops.
    video.pieceDelay = 5ms;
    start(song(vid(2)));
    // With 5 ms after each of thirteen pieces the transfer takes some 65 ms or more, and progress
    // above zero shows that bytes have arrived. The delete therefore falls in the middle, and the
    // part already received must not stay in the folder.
    ASSERT_TRUE(runUntil([&] {
        const auto progress = manager->getProgressNotifier(vid(2));
        return progress && progress->value() > 0.0;
    }));
    run(manager->deleteSong(vid(2), {}, u"songs"_s));
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    EXPECT_TRUE(record(vid(2)).isNull());
    EXPECT_TRUE(musicFiles().isEmpty());
}

TEST_F(DownloadTest, ARestoredRecordCannotDeleteFilesOutsideTheMusicFolder) {
    const QString outside = downloadsFolder.file(u"precious.txt"_s);
    tunora::test::writeFile(outside, "keep me");
    const QString folder = paths().musicPath + u"/Folder.m4a"_s;
    // A directory with the name of a song file, and below it a link whose target lies outside.
    // Judged by the text of the path alone, both would pass as songs in the music folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, paths().musicPath + u"/link.m4a"_s));
    const QString inside = paths().musicPath + u"/inside.m4a"_s;
    tunora::test::writeFile(inside, "audio");
    // An absolute path, one that climbs, a link, two directories and a relative name become vid(0)
    // to vid(5). vid(9) names a plain file inside the folder, so a rule that refused every path
    // would fail as well.
    const QStringList crafted{outside,
                              paths().musicPath + u"/../../precious.txt"_s,
                              paths().musicPath + u"/link.m4a"_s,
                              folder,
                              paths().musicPath,
                              u"precious.txt"_s};
    Map downloads;
    for (qsizetype i = 0; i < crafted.size(); ++i) {
        downloads.insert(vid(int(i)),
                         Map{{u"videoId"_s, vid(int(i))},
                             {u"title"_s, u"x"_s},
                             {u"status"_s, u"DOWNLOADED"_s},
                             {u"path"_s, crafted[i]},
                             {u"playlists"_s, Map{{u"songs"_s, Map{{u"title"_s, u"Songs"_s}}}}}});
    }
    downloads.insert(vid(9),
                     Map{{u"videoId"_s, vid(9)},
                         {u"path"_s, inside},
                         {u"playlists"_s, Map{{u"songs"_s, Map{{u"title"_s, u"Songs"_s}}}}}});
    pickFile(u"crafted.json"_s, writeJson(BackupDocument::wrap(Map{{u"downloads"_s, downloads}})));
    ASSERT_TRUE(run(storage->loadBackup()));
    // Restored as lost songs that name no file; the one inside keeps it.
    for (qsizetype i = 0; i < crafted.size(); ++i) {
        EXPECT_EQ(record(vid(int(i)))[u"status"_s], Value(u"DELETED"_s));
        EXPECT_TRUE(record(vid(int(i)))[u"path"_s].isNull()) << crafted[i].toStdString();
    }
    EXPECT_EQ(record(vid(9))[u"path"_s], Value(inside));

    // Deleting them, with the caller's snapshot naming the crafted paths.
    for (const Map::Entry& entry : downloads) {
        run(manager->deleteSong(entry.first, entry.second[u"path"_s].toText(), u"songs"_s));
        EXPECT_TRUE(record(entry.first).isNull());
    }
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(paths().musicPath + u"/link.m4a"_s).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(inside));
}

// Delete all: three running and two waiting leave no record and no file,
// and nothing comes back when the host lets the transfers go on; a file a
// record names outside the music folder is never touched.
TEST_F(DownloadTest, DeleteAllLeavesNoRecordAndNoFile) {
    run(manager->downloadSong(song(vid(9))));
    const QString outside = downloadsFolder.file(u"precious.m4a"_s);
    tunora::test::writeFile(outside, "keep me");
    Map planted = withStatusJson(vid(8), "DOWNLOADED");
    planted.insert(u"path"_s, paths().musicPath + u"/../../precious.m4a"_s);
    run(downloadsBox().put(vid(8), planted));
    for (int i = 1; i <= 5; ++i) {
        video.held.insert(vid(i));
        start(song(vid(i)));
    }
    // The finished vid(9) made one request and the three running songs make three more. vid(4) and
    // vid(5) are waiting and have made none.
    ASSERT_TRUE(runUntil([&] { return video.mediaRequests.size() == 4; }));
    ASSERT_EQ(queue().size(), 2);

    run(manager->deleteAll());
    EXPECT_EQ(downloadsBox().length(), 0);
    EXPECT_TRUE(queue().isEmpty());
    video.held.clear();
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    // The transfers were let go after the delete. These 50 ms give a late write or a late file the
    // time to show itself before the box and the folder are looked at again.
    runUntil([] { return false; }, 50ms);
    EXPECT_EQ(downloadsBox().length(), 0);
    EXPECT_TRUE(musicFiles().isEmpty()) << musicFiles().join(u", "_s).toStdString();
    EXPECT_EQ(readFile(outside), "keep me");
    EXPECT_TRUE(manager->downloads().value().isEmpty());
    EXPECT_TRUE(manager->playlists().value().isEmpty());
}

// A delete goes by the stored record: a stale path from the caller is not
// deleted, and a file another record still names stays.
TEST_F(DownloadTest, ADeleteRemovesOnlyTheFileNoOtherRecordNames) {
    run(manager->downloadSong(song(vid(1))));
    run(manager->downloadSong(song(vid(2))));
    const QString first = record(vid(1))[u"path"_s].toText();
    const QString second = record(vid(2))[u"path"_s].toText();
    // The caller's snapshot names another song's file.
    run(manager->deleteSong(vid(1), second, u"songs"_s));
    EXPECT_TRUE(record(vid(1)).isNull());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));

    // Two records naming one file (a restored backup can say so).
    Map twin = withStatusJson(vid(3), "DOWNLOADED");
    // The extra /./ makes the text differ from second although the file is the same, so the
    // records have to be compared by the file they lead to and not as strings.
    twin.insert(u"path"_s, paths().musicPath + u"/./"_s + QFileInfo(second).fileName());
    run(downloadsBox().put(vid(3), twin));
    run(manager->deleteSong(vid(2), second, u"songs"_s));
    EXPECT_TRUE(QFileInfo::exists(second));
    // With vid(2) gone, no other record names the file, so it goes now. The path comes from the
    // record, since none is passed.
    run(manager->deleteSong(vid(3), {}, u"songs"_s));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(downloadsBox().length(), 0);
}

// The file check marks only a song that is "DOWNLOADED" when it looks and
// whose file fails the rule, all in one write.
TEST_F(DownloadTest, TheFileCheckMarksOnlyDownloadedSongsWithoutTheirFile) {
    run(manager->downloadSong(song(vid(1))));
    const QString present = record(vid(1))[u"path"_s].toText();
    const QString outside = downloadsFolder.file(u"outside.m4a"_s);
    tunora::test::writeFile(outside, "x");
    const QString gone = paths().musicPath + u"/gone.m4a"_s;
    struct Case {
        const char* status;
        QString path;
        const char* after;
    };
    // Row i, counted from 0, becomes vid(10 + i). Rows 1 to 3 are the ones to be marked: a file
    // that is gone, a file outside the music folder, and no path at all. The last three rows name
    // the missing file too, but are not DOWNLOADED and keep their status.
    const Case cases[] = {
        {"DOWNLOADED", present, "DOWNLOADED"}, {"DOWNLOADED", gone, "DELETED"},
        {"DOWNLOADED", outside, "DELETED"},    {"DOWNLOADED", QString(), "DELETED"},
        {"DOWNLOADING", gone, "DOWNLOADING"},  {"QUEUED", gone, "QUEUED"},
        {"DELETED", gone, "DELETED"},
    };
    QStringList ids{vid(1), vid(99)};  // vid(99) has no record
    QStringList wanted{u"DOWNLOADED"_s};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString id = vid(10 + i);
        Map stored = withStatusJson(id, cases[i].status);
        // A null path leaves the key out, as in the row of vid(13).
        if (!cases[i].path.isNull()) {
            stored.insert(u"path"_s, cases[i].path);
        }
        run(downloadsBox().put(id, stored));
        ids << id;
        wanted << QString::fromUtf8(cases[i].after);
    }
    // vid(16) is the row that is DELETED from the start. The whole record is compared later,
    // because its status alone would not show a change to another field.
    const Value deletedBefore = record(vid(16));
    // vid(1) and the seven rows make eight. The list has to be up to date before the listener is
    // added, or the writes above would be counted along with the check.
    ASSERT_TRUE(runUntil([&] { return manager->downloads().value().size() == 8; }));
    int published = 0;
    const auto token = manager->downloads().addListener([&] { ++published; });
    EXPECT_EQ(run(manager->markMissingFiles(ids)), 3);
    runUntil([] { return false; }, 50ms);
    manager->downloads().removeListener(token);
    EXPECT_EQ(published, 1);
    ids.removeOne(vid(99));
    EXPECT_EQ(statuses(ids), wanted);
    EXPECT_EQ(record(vid(16)), deletedBefore);
    EXPECT_TRUE(record(vid(99)).isNull());
}

// The data folder moved, or the records came from another install: a
// "DOWNLOADED" record whose stored path is gone is found by its file name in
// the music folder as it is now, when that name is one the music file
// naming gives the song's title; nothing else of the stored path is opened.
TEST_F(DownloadTest, ASongFileIsFoundAgainInTheMusicFolderByItsName) {
    const QString music = paths().musicPath;
    const QString outside = downloadsFolder.file(u"Title song0000009.m4a"_s);
    tunora::test::writeFile(outside, "outside");
    ASSERT_TRUE(QFile::link(outside, music + u"/Title song0000008.m4a"_s));
    struct Case {
        const char* name;
        QString fileName;  // written into the music folder ("" for none)
        QString storedPath;
        bool found;
    };
    // Each case's song is vid(20 + i), titled "Title <id>".
    const auto title = [](int i) { return u"Title "_s + vid(20 + i); };
    const QString old = u"/home/someone/Downloads/Tunora/Music/"_s;
    // Rows 0 to 2 have a file whose name fits the song's title, plain or with a counter such as
    // (2). In row 2 the folders are split by backslashes, ordinary characters in a Unix path, so
    // the name must be cut at those too. Rows 3 to 5 have a file, but its name does not fit. Rows
    // without a file name put nothing into the folder.
    const Case cases[] = {
        {"moved", title(0) + u".m4a"_s, old + title(0) + u".m4a"_s, true},
        {"moved, a counted name", title(1) + u"(2).m4a"_s, old + title(1) + u"(2).m4a"_s, true},
        {"from another system's folders", title(2) + u".m4a"_s,
         u"C:\\Users\\someone\\Downloads\\Tunora\\Music\\"_s + title(2) + u".m4a"_s, true},
        {"another song's name", u"Something else.m4a"_s, old + u"Something else.m4a"_s, false},
        {"a counter of nought", title(4) + u"(0).m4a"_s, old + title(4) + u"(0).m4a"_s, false},
        {"not a song file", title(5) + u".txt"_s, old + title(5) + u".txt"_s, false},
        {"not there either", QString(), old + title(6) + u".m4a"_s, false},
        {"climbing out", QString(), music + u"/../"_s + title(7) + u".m4a"_s, false},
        {"a link out of the folder", QString(), old + u"Title song0000008.m4a"_s, false},
    };
    ASSERT_EQ(title(8), u"Title song0000028"_s);  // not the linked name: no accident
    QStringList ids;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString id = vid(20 + i);
        if (!cases[i].fileName.isEmpty()) {
            tunora::test::writeFile(music + u"/"_s + cases[i].fileName, "audio");
        }
        Map stored = withStatusJson(id, "DOWNLOADED");
        stored.insert(u"path"_s, cases[i].storedPath);
        run(downloadsBox().put(id, stored));
        ids << id;
    }
    // The last case names the linked file by its own name.
    Map linked = withStatusJson(vid(40), "DOWNLOADED");
    // Now the title does give the name of the link, so the name check passes and what is left to
    // refuse is where the link leads. In the last row above, the name did not fit the title
    // either.
    linked.insert(u"title"_s, u"Title song0000008"_s);
    linked.insert(u"path"_s, old + u"Title song0000008.m4a"_s);
    run(downloadsBox().put(vid(40), linked));
    ids << vid(40);

    // The file check finds them, and the records name them from here on.
    EXPECT_EQ(run(manager->markMissingFiles(ids)), 7);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        const Value stored = record(ids[i]);
        EXPECT_EQ(stored[u"status"_s], Value(cases[i].found ? u"DOWNLOADED"_s : u"DELETED"_s));
        if (cases[i].found) {
            // The record gets the path with links in the music folder's own path resolved, so the
            // expected value is built from the canonical folder. It can differ from
            // paths().musicPath in spelling.
            EXPECT_EQ(stored[u"path"_s],
                      Value(QFileInfo(music).canonicalFilePath() + u"/"_s + cases[i].fileName));
        }
    }
    EXPECT_EQ(status(vid(40)), u"DELETED"_s);

    // A song asked for again whose file is found again is not fetched twice.
    Map moved = withStatusJson(vid(50), "DELETED");
    moved.insert(u"path"_s, old + u"Title song0000050.m4a"_s);
    tunora::test::writeFile(music + u"/Title song0000050.m4a"_s, "audio");
    run(downloadsBox().put(vid(50), moved));
    // The file is looked for before a transfer is begun, even for a record marked DELETED. A
    // second fetch would show as a media request and as a copy with (1) in its name.
    run(manager->downloadSong(moved));
    EXPECT_EQ(status(vid(50)), u"DOWNLOADED"_s);
    EXPECT_EQ(record(vid(50))[u"path"_s],
              Value(QFileInfo(music).canonicalFilePath() + u"/Title song0000050.m4a"_s));
    EXPECT_TRUE(video.mediaRequests.isEmpty());
    EXPECT_FALSE(musicFiles().contains(u"Title song0000050(1).m4a"_s));
    EXPECT_EQ(readFile(outside), "outside");
}

// A restore whose download record names a path that is refused (outside
// text: any path at all) keeps the local record's file, so Restore Missing
// Songs saves no second copy beside it; a backup of another install names
// its files by the music folder they are in now.
TEST_F(DownloadTest, ARestoreKeepsTheLocalFileAndNoSecondCopyIsSaved) {
    run(manager->downloadSong(song(vid(1))));
    const QString local = record(vid(1))[u"path"_s].toText();
    ASSERT_EQ(musicFiles(), QStringList{u"Title song0000001.m4a"_s});
    const QString outside = downloadsFolder.file(u"planted.m4a"_s);
    tunora::test::writeFile(outside, "keep");
    struct Case {
        const char* name;
        Value path;
    };
    const Case cases[] = {
        {"a system file", u"/etc/passwd"_s},
        {"climbing out", paths().musicPath + u"/../../planted.m4a"_s},
        {"a planted file outside", outside},
        {"a path that is a number", 7},
        {"no path", Value::null()},
    };
    // Each case restores over what the case before it left behind, so the local path has to
    // survive five restores in a row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map backed = withStatusJson(vid(1), "DOWNLOADED");
        backed.insert(u"title"_s, u"Title "_s + vid(1));
        // The null case stands for a backup record without the key. The number 7 is stored as it
        // is and tests a value of the wrong type.
        if (!c.path.isNull()) {
            backed.insert(u"path"_s, c.path);
        }
        // Another install's song, whose file was copied into this music folder.
        Map other = withStatusJson(vid(2), "DOWNLOADED");
        other.insert(u"path"_s, u"/home/someone/Downloads/Tunora/Music/Title song0000002.m4a"_s);
        tunora::test::writeFile(paths().musicPath + u"/Title song0000002.m4a"_s, "copied");
        pickFile(u"backup.json"_s, writeJson(BackupDocument::wrap(Map{
                                       {u"downloads"_s, Map{{vid(1), backed}, {vid(2), other}}}})));
        ASSERT_TRUE(run(storage->loadBackup()));
        EXPECT_EQ(status(vid(1)), u"DOWNLOADED"_s);
        EXPECT_EQ(record(vid(1))[u"path"_s], Value(local));
        EXPECT_EQ(status(vid(2)), u"DOWNLOADED"_s);
        // Just the file name is compared, because the folder may be stored in its canonical
        // spelling.
        EXPECT_EQ(QFileInfo(record(vid(2))[u"path"_s].textOr()).fileName(),
                  u"Title song0000002.m4a"_s);

        video.mediaRequests.clear();
        // Both records name files that exist, so there is nothing to fetch. Had the restore lost
        // the local path, vid(1) could be fetched again and saved as a second file beside the
        // first.
        run(manager->restoreDownloads());
        ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
        EXPECT_TRUE(video.mediaRequests.isEmpty());
        EXPECT_EQ(musicFiles(),
                  (QStringList{u"Title song0000001.m4a"_s, u"Title song0000002.m4a"_s}));
    }
    EXPECT_EQ(readFile(outside), "keep");
}

// Taking a collection's songs out one after the other, as one batch: the
// same records and files as a run of deleteSong(), published once.
TEST_F(DownloadTest, ACollectionsSongsLeaveItInOneBatch) {
    const auto member = [](const QString& id, const QStringList& collections) {
        Map stored = song(id);
        stored.insert(u"status"_s, u"DOWNLOADED"_s);
        Map playlists;
        for (const QString& collection : collections) {
            playlists.insert(collection, Map{{u"title"_s, collection}, {u"timestamp"_s, 1}});
        }
        stored.insert(u"playlists"_s, playlists);
        return stored;
    };
    const QString music = paths().musicPath;
    const auto withFile = [&](Map stored, const QString& name) {
        tunora::test::writeFile(music + u"/"_s + name, "audio");
        stored.insert(u"path"_s, music + u"/"_s + name);
        return stored;
    };
    // Only in the collection; also in another; two records naming one file,
    // one of them staying; not in the collection; without a file.
    const Map records[] = {
        withFile(member(vid(1), {u"PL"_s}), u"one.m4a"_s),
        withFile(member(vid(2), {u"PL"_s, u"songs"_s}), u"two.m4a"_s),
        withFile(member(vid(3), {u"PL"_s}), u"shared.m4a"_s),
        withFile(member(vid(4), {u"PL"_s, u"PL2"_s}), u"shared.m4a"_s),
        withFile(member(vid(5), {u"PL2"_s}), u"five.m4a"_s),
        member(vid(6), {u"PL"_s}),
    };
    for (const Map& stored : records) {
        run(downloadsBox().put(stored.value(u"videoId"_s).toText(), stored));
    }
    // The six writes above have to be published first, so that the count starts with the batch.
    ASSERT_TRUE(runUntil([&] { return manager->downloads().value().size() == 6; }));
    int published = 0;
    const auto token = manager->downloads().addListener([&] { ++published; });
    // vid(1) twice: the second time it is no longer in the collection.
    run(manager->deleteSongs({vid(1), vid(2), vid(3), vid(1), vid(4), vid(5), vid(6), vid(9)},
                             u"PL"_s));
    // Time for a second publication to arrive, should the batch cause one.
    runUntil([] { return false; }, 50ms);
    manager->downloads().removeListener(token);
    EXPECT_EQ(published, 1);
    QStringList left;
    for (const Value& stored : manager->downloads().value()) {
        left << stored[u"videoId"_s].toText() + u":"_s +
                    stored[u"playlists"_s].toMap().keys().join(u',');
    }
    // vid(1), vid(3) and vid(6) were in PL alone and are gone. vid(2) and vid(4) keep their other
    // collection, vid(5) was not in PL, and vid(9) had no record to begin with. shared.m4a stays
    // because vid(4) still names it, while one.m4a went with vid(1).
    EXPECT_EQ(left, (QStringList{vid(2) + u":songs"_s, vid(4) + u":PL2"_s, vid(5) + u":PL2"_s}));
    EXPECT_EQ(musicFiles(), (QStringList{u"five.m4a"_s, u"shared.m4a"_s, u"two.m4a"_s}));
}

// A row that sees a record turn "DOWNLOADING" finds its progress notifier.
TEST_F(DownloadTest, ARunningRecordAlwaysHasItsProgressNotifier) {
    std::vector<QString> without;
    const auto listenable = downloadsBox().listenable();
    // The lookup happens at the moment the box reports a change, so the manager has to create the
    // notifier before it writes DOWNLOADING. A check after the run would miss a gap that had
    // closed again.
    const auto token = listenable->addListener([&] {
        for (const Value& stored : downloadsBox().values()) {
            if (stored[u"status"_s] == Value(u"DOWNLOADING"_s) &&
                !manager->getProgressNotifier(stored[u"videoId"_s].toText())) {
                without.push_back(stored[u"videoId"_s].toText());
            }
        }
    });
    // Four songs, so that one of them starts from the queue and three start directly.
    for (int i = 1; i <= 4; ++i) {
        start(song(vid(i)));
    }
    ASSERT_TRUE(runUntil([&] { return manager->idle(); }));
    // The listener refers to locals of this test, so it is removed before they go out of scope.
    listenable->removeListener(token);
    EXPECT_TRUE(without.empty()) << without.size();
    EXPECT_EQ(statuses({vid(1), vid(2), vid(3), vid(4)}), QStringList(4, u"DOWNLOADED"_s));
}

}  // namespace
}  // namespace tunora::services

namespace tunora::services {
namespace {

// A restore of thousands of records publishes the downloads once, not once
// per record; a reader right after the write sees them all.
TEST_F(DownloadTest, AWriteOfManyRecordsIsPublishedOnce) {
    int published = 0;
    const auto token = manager->downloads().addListener([&] { ++published; });
    larder::BoxEntries records;
    // vid() pads the number to seven digits, so 0 to 4999 give 5000 different keys and no record
    // replaces another.
    for (int i = 0; i < 5000; ++i) {
        const QString id = vid(i);
        records.emplace_back(
            larder::Key(id),
            Map{{u"videoId"_s, id}, {u"title"_s, id}, {u"status"_s, u"DOWNLOADED"_s}});
    }
    run(downloadsBox().putAll(std::move(records)));
    // The loop is not turned between the end of the write and this read, so value() has to be
    // complete by itself. Reading it early must not add a publication either: after 100 ms the
    // count is still one.
    EXPECT_EQ(manager->downloads().value().size(), 5000);
    runUntil([] { return false; }, 100ms);
    EXPECT_EQ(published, 1);
    manager->downloads().removeListener(token);
}

}  // namespace
}  // namespace tunora::services
