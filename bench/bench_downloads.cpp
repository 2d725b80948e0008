// The download manager's two costs that grow: publishing its records and
// collections (_refreshData, run at construction and after every change of
// the "DOWNLOADS" box) with 2,000 records in 31 collections, and the memory
// of three 10 MB downloads running at once against a loopback copy of the
// video service (watch page, player answer, media by ranges). Each download
// holds its whole file in memory until it is written, so the peak should
// grow by about 30 MB and no more. Then a collection of 5,000 songs, each
// with its file, deleted as the collection sheet's Delete All Songs does
// (the songs one after the other, written as one batch) while a page
// follows the records and the collections; beside it, for scale, 500
// songs taken out by one deleteSong() after another, each awaited (each
// publishes the records and collections once more).
//
//   bench_downloads [records, default 2000] [MiB per download, default 10]

#include "bench_byte_source.h"
#include "bench_util.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/http/byte_range.h"
#include "platform/http/http_server.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "services/downloads/download_manager.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace tunora;
using namespace tunora::services;
using tunora::bench::peakRssKiB;
using tunora::bench::secondsPerRun;

using tunora::bench::blockSource;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Pads the number with zeros to ten digits, so 7 becomes v0000000007: eleven characters whatever
// the number, and the ids sort as text in the order of their numbers.
QString videoId(int n) { return QStringLiteral("v%1").arg(n, 10, 10, QChar(u'0')); }

Map record(int n) {
    // Every fourth record goes to "songs", the others to the collection of their remainder by 40.
    // Since 40 is a multiple of 4, the remainders left over are the 30 not divisible by 4, which
    // with "songs" makes the 31 collections. Of 2,000 records, "songs" gets 500 and each of the
    // others 50; record 43 goes to PL3.
    const QString collection =
        n % 4 == 0 ? QStringLiteral("songs") : QStringLiteral("PL%1").arg(n % 40);
    return Map{
        {QStringLiteral("videoId"), videoId(n)},
        {QStringLiteral("title"), QStringLiteral("Song %1").arg(n)},
        {QStringLiteral("album"),
         Map{{QStringLiteral("name"), QStringLiteral("Album %1").arg(n % 40)}}},
        {QStringLiteral("status"), QStringLiteral("DOWNLOADED")},
        {QStringLiteral("path"), QStringLiteral("/nowhere/Song %1.m4a").arg(n)},
        {QStringLiteral("playlists"),
         Map{{collection, Map{{QStringLiteral("title"), QStringLiteral("Album %1").arg(n % 40)},
                              {QStringLiteral("timestamp"), std::int64_t(2000 - n)}}}}}};
}

QByteArray playerAnswer(const QString& origin, const QString& id, qint64 size) {
    // The two-string arg() fills both %1 and the %2 in one pass and leaves %3 for the size, so the
    // order of the calls matters. The lengths stated here have to match what main's routes serve:
    // 1000 bytes from /muxed and `size` bytes from /media.
    return QStringLiteral(
               R"({"playabilityStatus":{"status":"OK"},"streamingData":{"formats":[{"itag":18,)"
               R"("url":"%1/muxed?ratebypass=yes","mimeType":"video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"",)"
               R"("bitrate":500000,"width":640,"height":360,"fps":30,"qualityLabel":"360p","contentLength":"1000"}],)"
               R"("adaptiveFormats":[{"itag":140,"url":"%1/media?c=ANDROID&id=%2","mimeType":"audio/mp4; codecs=\"mp4a.40.2\"",)"
               R"("bitrate":130000,"contentLength":"%3"}]}})")
        .arg(origin, id)
        .arg(size)
        .toUtf8();
}

template <typename T>
T await(Task<T> task) {
    // Runs the event loop until the task is done and then hands on its result, so listeners,
    // timers and the loopback server go on working while the caller is held here.
    return QCoro::waitFor(std::move(task));
}

// `count` songs of the collection `collection`, each with a small file in
// the music folder; their video ids.
QStringList seedCollection(larder::Box& box, const QString& music, const QString& collection,
                           int count) {
    QStringList ids;
    larder::BoxEntries entries;
    for (int n = 0; n < count; ++n) {
        // The id begins with the collection's name, as in PLdel000042, and the file is named after
        // the id. deleteFigure() counts the files left by that prefix, so the two have to change
        // together.
        const QString id = collection + QStringLiteral("%1").arg(n, 6, 10, QChar(u'0'));
        const QString path = QDir(music).filePath(id + QStringLiteral(".m4a"));
        QFile file(path);
        // The file has to be there before its record is stored, or the later count of files left
        // would prove nothing. A file that cannot be written therefore ends the whole program.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(256, 'a')) != 256) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        entries.emplace_back(
            id, Map{{QStringLiteral("videoId"), id},
                    {QStringLiteral("title"), id},
                    {QStringLiteral("status"), QStringLiteral("DOWNLOADED")},
                    {QStringLiteral("path"), path},
                    {QStringLiteral("playlists"),
                     Map{{collection, Map{{QStringLiteral("title"), collection},
                                          {QStringLiteral("timestamp"), std::int64_t(n)}}}}}});
        ids.append(id);
    }
    // All the records go in by one putAll(), so that seeding is one write to the box, not one for
    // each song.
    QCoro::waitFor(box.putAll(std::move(entries)));
    return ids;
}

// Deletes the collection's songs by `remove` while a page follows the
// manager's collections and reads the collection each time (as the
// collection's page does); prints the time, the publishes and the files left.
void deleteFigure(const char* what, DownloadManager& manager, const QString& collection,
                  const QString& music, const std::function<void()>& remove) {
    int published = 0;
    qsizetype shown = 0;
    const auto token = manager.playlists().addListener([&] {
        ++published;
        // Once the collection is gone from the published map there is no list of songs to read and
        // the row count falls to 0, which is the last figure expected in the printed line.
        const Value songs = manager.playlists().value().value(collection)[QStringLiteral("songs")];
        shown = songs.isList() ? songs.toList().size() : 0;
    });
    QElapsedTimer clock;
    clock.start();
    remove();
    // `remove` may return before the manager has published the result, so the loop goes on
    // handling events until the collection has left the published map. The time measured therefore
    // includes that last publish, and the wait has no limit of its own.
    while (manager.playlists().value().contains(collection)) {
        QCoreApplication::processEvents();
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // The listener holds references to this function's locals, so it has to go before they do.
    manager.playlists().removeListener(token);
    // Listed after the clock has been read, so the directory scan is not timed. Files left over
    // mark the printed line as an error but do not change the exit code.
    const qsizetype left =
        QDir(music).entryList({collection + QStringLiteral("*")}, QDir::Files).size();
    std::printf(
        "%s: %8.3f s, collections published %d times, %lld rows shown last, %lld files left%s\n",
        what, seconds, published, (long long)shown, (long long)left,
        left == 0 ? "" : "  ERROR: files left");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const qint64 size = (argc > 2 ? QByteArray(argv[2]).toLongLong() : 10) * MiB;

    // Declared first and so destroyed last: the database and the downloaded files live in this
    // folder, which is removed with the object after everything that uses it.
    QTemporaryDir folder;
    larder::Larder().init(folder.filePath(QStringLiteral("database")));
    // Both boxes are opened before the settings and download managers are constructed further
    // down, and before box() asks for one of them by name.
    for (const char* name : {"SETTINGS", "DOWNLOADS"}) {
        await(larder::Larder().openBox(QString::fromUtf8(name)));
    }
    const std::shared_ptr<larder::Box> box = larder::Larder().box(QStringLiteral("DOWNLOADS"));
    larder::BoxEntries entries;
    for (int n = 0; n < records; ++n) {
        entries.emplace_back(videoId(n), record(n));
    }
    // The records are stored before any manager exists, so that the first publish of each one
    // constructed below already covers all of them.
    QCoro::waitFor(box->putAll(std::move(entries)));

    HttpServer server;
    server.listen();
    const QString origin = server.baseUrl().toString();
    // The /media handler passes this one block on with the range asked for, instead of building a
    // buffer of the whole size. The peak memory is that of the whole process, server included, so
    // a full copy here would blur the downloads' figure. The handler keeps a reference, so the
    // block must live as long as requests are answered.
    const QByteArray block(256 * 1024, '\x5a');
    server.route(
        "GET", QStringLiteral("/watch"), [](const HttpServerRequest&, HttpResponder& responder) {
            return responder.send(
                200, {{"Content-Type", "text/html"}},
                "<!DOCTYPE html><html><head>"
                "<meta property=\"og:url\" content=\"https://video.example/watch?v=dQw4w9WgXcQ\">"
                "<script>ytcfg.set({\"INNERTUBE_CONTEXT\":{\"client\":"
                "{\"visitorData\":\"CgtWaXNpdG9y\"}},\"STS\":20000});</script></head><body>"
                "<div id=\"content\"><div id=\"player\"></div></div></body></html>");
        });
    server.route(
        "POST", QStringLiteral("/youtubei/v1/player"),
        [&origin, size](const HttpServerRequest& request, HttpResponder& responder) {
            // The id asked for is put into the media address of the answer, so each download gets
            // an address of its own.
            const QString id =
                parseJson(QByteArrayView(request.body))[QStringLiteral("videoId")].textOr();
            return responder.send(200, {{"Content-Type", "application/json"}},
                                  playerAnswer(origin, id, size));
        });
    server.route(
        "GET", QStringLiteral("/muxed"), [](const HttpServerRequest&, HttpResponder& responder) {
            return responder.send(200, {{"Content-Type", "video/mp4"}}, QByteArray(1000, 'm'));
        });
    server.route("GET", QStringLiteral("/media"),
                 [&block, size](const HttpServerRequest&, HttpResponder& responder) {
                     // `size` is the full length of the media and the same value that
                     // playerAnswer() states as contentLength; the source made for each request
                     // covers just the range from start to end.
                     return serveByteRanges(
                         responder, size, {{"Content-Type", "audio/mp4"}},
                         [&block](qint64 start, qint64 end) -> QCoro::Task<ByteSource> {
                             co_return blockSource(block, start, end);
                         });
                 });

    // The storage folder is set up by a static call, which has to finish before the FileStorage
    // object below is used.
    await(FileStorage::initialise(folder.filePath(QStringLiteral("Downloads"))));
    FakeShareInterface share;
    FakeFilePicker picker;
    FileStorage storage(share, picker, BackupTargets{});
    SettingsManager settings;
    devuduv::ServiceConfig service;
    // Both this origin and options.unspool.videoOrigin below must point at the loopback server, or
    // part of the traffic would leave the machine. The rate limit domain ends in .invalid, which
    // is reserved and never resolves.
    service.origin = origin;
    devuduv::DEVuduv client(
        devuduv::YTConfig(QStringLiteral("V"), QStringLiteral("en"), QStringLiteral("IN")), {},
        devuduv::ClientSettings{}, service);
    DownloadOptions options;
    options.unspool.videoOrigin = server.baseUrl();
    options.unspool.rateLimitDomain = QStringLiteral("rate-limit.invalid");

    // Construction publishes once (and scans for interrupted downloads,
    // which finds none here).
    const double construct =
        secondsPerRun([&] { DownloadManager(storage, settings, client, options); });
    std::printf("%d records: constructing (one _refreshData and the scan) %8.2f ms\n", records,
                construct * 1e3);

    DownloadManager manager(storage, settings, client, options);
    std::printf("  %lld collections, %lld records published\n",
                (long long)manager.playlists().value().size(),
                (long long)manager.downloads().value().size());
    int change = 0;
    const double perChange = secondsPerRun(
        [&] {
            bool told = false;
            // The listener is in place before the box is written, so a publish that comes during
            // the wait for put() is noticed as well. The loop afterwards covers one that comes
            // later.
            const auto token = manager.downloads().addListener([&] { told = true; });
            Map changed = record(change % records);
            changed.insert(QStringLiteral("title"), QStringLiteral("Changed %1").arg(++change));
            QCoro::waitFor(box->put(videoId(change % records), changed));
            while (!told) {
                QCoreApplication::processEvents();
            }
            manager.downloads().removeListener(token);
        },
        3);
    std::printf("  one change of the box, written and published   %8.2f ms\n", perChange * 1e3);

    // A peak never falls, so the growth printed below counts only what goes beyond the highest use
    // so far, the runs above included. Three downloads of 10 MiB should add about 30,720 KiB.
    const long long before = peakRssKiB();
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < 3; ++n) {
        // Detached and not awaited, so that all three are under way together; they advance while
        // the loop below handles events.
        detach(manager.downloadSong(
                   Map{{QStringLiteral("videoId"), QStringLiteral("dl%1aaaaaaaa").arg(n)},
                       {QStringLiteral("title"), QStringLiteral("Download %1").arg(n)}}),
               "bench download");
    }
    while (!manager.idle()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    int downloaded = 0;
    for (int n = 0; n < 3; ++n) {
        // Success is read back from the stored records, each match adding one. The total decides
        // both the error mark and the program's exit code.
        downloaded += box->get(QStringLiteral("dl%1aaaaaaaa").arg(n))[QStringLiteral("status")] ==
                      Value(QStringLiteral("DOWNLOADED"));
    }
    std::printf(
        "3 parallel downloads of %lld MiB: %.2f s, peak RSS %lld KiB before, %lld KiB after "
        "(+%lld KiB)%s\n",
        size / MiB, seconds, before, peakRssKiB(), peakRssKiB() - before,
        downloaded == 3 ? "" : "  ERROR: not all downloaded");

    // Seeding and counting use the storage's own music folder. The two collections have different
    // prefixes, so files of the first never count for the second.
    const QString music = storage.storagePaths().musicPath;
    const QStringList batch = seedCollection(*box, music, QStringLiteral("PLdel"), 5000);
    deleteFigure("5000-song collection deleted (one batch)", manager, QStringLiteral("PLdel"),
                 music, [&] { await(manager.deleteSongs(batch, QStringLiteral("PLdel"))); });
    const QStringList single = seedCollection(*box, music, QStringLiteral("PLone"), 500);
    deleteFigure("500 songs by one deleteSong() after another", manager, QStringLiteral("PLone"),
                 music, [&] {
                     for (const QString& id : single) {
                         await(manager.deleteSong(id, std::nullopt, QStringLiteral("PLone")));
                     }
                 });
    // Closed while the temporary folder still exists, since that is removed only when main
    // returns.
    await(box->close());
    return downloaded == 3 ? 0 : 1;
}
