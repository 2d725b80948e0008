// A large backup restored while the downloads page is open in the real
// window: 10,000 favourites, 10,000 history entries, 10,000 downloads (in
// 100 collections, each song's small file in the music folder) and 500
// library records, in a backup file this program writes into the backup
// folder of a temporary home. The file is restored through file storage's
// public entry point, as the backup page has it restore the file the user
// picked (here a picker that picks the file).
//
// Prints the time until the restore has ended and until the downloads page
// shows the restored collections, the longest stall of the event loop (the
// longest gap between the ticks of a 1 ms timer) and the process's peak
// resident memory before and after; then the same file restored again over
// what the first restore left (every record replaces one of its key), with
// its own longest stall. Last, a backup of PLAYLISTS library records (the
// user's own playlists and saved albums) restored with the Saved page (the
// library's grid, which follows every change of the library) open: the
// time until the restore ended and until the grid shows them, the longest
// stall, and how often the page's holder published meanwhile.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_restore [SONGS, default 10000] [PLAYLISTS, default
//   10000]
#include "download_records.h"
#include "playback_rig.h"

#include "app/holders/page_cubit.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"
#include "services/storage/backup_document.h"
#include "services/storage/file_storage.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCollections = 100;
constexpr int kLibraryRecords = 500;
constexpr qint64 kEpoch = 1'760'000'000'000;

// The longest gap between the ticks of a 1 ms timer: how long the loop was
// held at most while the probe ran.
class StallProbe {
  public:
    StallProbe() {
        ticks_.setTimerType(Qt::PreciseTimer);
        ticks_.setInterval(1);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            const qint64 gap = sinceTick_.nsecsElapsed();
            longestNs_ = std::max(longestNs_, gap);
            if (gap > kLongNs) {
                long_.push_back(
                    {double(sinceStart_.nsecsElapsed() - gap) / 1e6, double(gap) / 1e6});
            }
            sinceTick_.restart();
        });
    }
    void start() {
        longestNs_ = 0;
        long_.clear();
        sinceStart_.start();
        sinceTick_.start();
        ticks_.start();
    }
    void stop() { ticks_.stop(); }
    double longestMs() const { return double(longestNs_) / 1e6; }
    // The stalls over 50 ms: when each began (ms after start()) and how long it was.
    struct Stall {
        double at, ms;
    };
    const std::vector<Stall>& longStalls() const { return long_; }

  private:
    static constexpr qint64 kLongNs = 50'000'000;
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    QElapsedTimer sinceStart_;
    qint64 longestNs_ = 0;
    std::vector<Stall> long_;
};

Map songRecord(int number, const char* kind, const QString& origin) {
    Map artist{{u"name"_s, u"Backup Artist %1"_s.arg(number % 17)},
               {u"id"_s, u"UCbackupArtist%1"_s.arg(number % 17)}};
    Map thumbnail{{u"url"_s, origin + u"/art/%1%2=w60-h60"_s.arg(kind).arg(number)},
                  {u"width"_s, 60},
                  {u"height"_s, 60}};
    return Map{{u"videoId"_s, u"%1%2"_s.arg(kind).arg(number, 6, 10, QChar(u'0'))},
               {u"title"_s, u"Backup Song %1"_s.arg(number)},
               {u"artists"_s, List{Value(artist)}},
               {u"thumbnails"_s, List{Value(thumbnail)}},
               {u"type"_s, u"SONG"_s}};
}

// The backup's document: each part keyed as its box holds it.
Map backupDocument(int songs, const QString& musicFolder, const QString& origin) {
    Map favourites;
    Map history;
    Map downloads;
    for (int i = 0; i < songs; ++i) {
        Map favourite = songRecord(i, "fav", origin);
        favourite.insert(u"createdAt"_s, kEpoch + i);
        favourites.insert(favourite.value(u"videoId"_s).toText(), favourite);
        Map played = songRecord(i, "his", origin);
        played.insert(u"plays"_s, 1 + i % 9);
        played.insert(u"CreatedAt"_s, kEpoch + i);
        played.insert(u"updatedAt"_s, kEpoch + 2 * i);
        history.insert(played.value(u"videoId"_s).toText(), played);
        const Map download =
            bench::downloadRecord(i, i % kCollections, musicFolder, kEpoch, origin);
        downloads.insert(download.value(u"videoId"_s).toText(), download);
    }
    Map library;
    for (int i = 0; i < kLibraryRecords; ++i) {
        const QString key = u"PLlibrary%1"_s.arg(i, 4, 10, QChar(u'0'));
        library.insert(key, Map{{u"playlistId"_s, key},
                                {u"title"_s, u"Library Playlist %1"_s.arg(i)},
                                {u"type"_s, u"PLAYLIST"_s},
                                {u"isPredefined"_s, true},
                                {u"createdAt"_s, kEpoch + i}});
    }
    using services::BackupDocument;
    using services::BackupPart;
    return BackupDocument::wrap(Map{{BackupDocument::partKey(BackupPart::Favourites), favourites},
                                    {BackupDocument::partKey(BackupPart::SongHistory), history},
                                    {BackupDocument::partKey(BackupPart::Downloads), downloads},
                                    {BackupDocument::partKey(BackupPart::Playlists), library}});
}

long kib(const char* field) { return bench::statusValue(field); }

// A backup of `count` library records: one in four the user's own playlist
// of up to three songs, the others saved albums.
Map playlistsDocument(int count, const QString& origin) {
    Map library = Map::withCapacity(count);
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 0) {
            List songs;
            for (int n = 0; n < i % 3 + 1; ++n) {
                songs.append(songRecord(i * 3 + n, "pls", origin));
            }
            const QString key = u"CSTMPL%1"_s.arg(kEpoch + i);
            library.insert(key, Map{{u"title"_s, u"Restored Playlist %1"_s.arg(i)},
                                    {u"isPredefined"_s, false},
                                    {u"songs"_s, songs},
                                    {u"createdAt"_s, kEpoch + i}});
        } else {
            const QString key = u"OLAKrestored%1"_s.arg(i, 5, 10, QChar(u'0'));
            const Map thumbnail{{u"url"_s, origin + u"/art/"_s + key + u"=w544-h544"_s},
                                {u"width"_s, 544},
                                {u"height"_s, 544}};
            library.insert(key, Map{{u"title"_s, u"Restored Album %1"_s.arg(i)},
                                    {u"subtitle"_s, u"Album \u2022 2024"_s},
                                    {u"type"_s, u"ALBUM"_s},
                                    {u"playlistId"_s, key},
                                    {u"thumbnails"_s, List{Value(thumbnail)}},
                                    {u"endpoint"_s, Map{{u"browseId"_s, u"MPREb_"_s + key}}},
                                    {u"isPredefined"_s, true},
                                    {u"createdAt"_s, kEpoch + i}});
        }
    }
    using services::BackupDocument;
    return BackupDocument::wrap(
        Map{{BackupDocument::partKey(services::BackupPart::Playlists), library}});
}

// The library's records restored with the Saved page open and at rest.
int restorePlaylists(bench::PlaybackRig& rig, services::FileStorage& storage,
                     FakeFilePicker& picker, const QString& backupFolder, int count) {
    const QString backup = backupFolder + u"/20260101_130000_backup.json"_s;
    {
        QFile file(backup);
        const QByteArray bytes = writeJson(Value(playlistsDocument(
            count, rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(backup));
            return 1;
        }
    }
    app::Router::instance().go(u"/saved"_s);
    QQuickItem* grid = nullptr;
    if (!test::runUntil(
            [&] { return (grid = e2e::findItem(rig.root(), u"libraryGrid"_s)) != nullptr; }, 10s)) {
        std::fprintf(stderr, "the Saved page does not open\n");
        return 1;
    }
    test::runUntil([] { return false; }, 1s);
    const int before = grid->property("count").toInt();
    QQuickItem* page = e2e::findItem(rig.root(), u"libraryPage"_s);
    int publishes = 0;
    QObject pageContext;
    if (auto* holder = page != nullptr ? page->findChild<app::PageCubit*>() : nullptr) {
        QObject::connect(holder, &app::PageCubit::published, &pageContext, [&] { ++publishes; });
    }

    picker.pick = backup;
    StallProbe probe;
    probe.start();
    const auto start = bench::Clock::now();
    bool restored = false;
    try {
        restored = test::run(storage.loadBackup(), 600s);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the playlists' restore failed: %s\n", error.what());
        return 1;
    }
    const auto stored = bench::Clock::now();
    const double stallOfRestore = probe.longestMs();
    const bool shown =
        test::runUntil([&] { return grid->property("count").toInt() >= before + count; }, 600s);
    const auto onPage = bench::Clock::now();
    test::runUntil([] { return false; }, 500ms);
    probe.stop();
    if (!restored || !shown) {
        std::fprintf(stderr, "the playlists' restore %s\n",
                     restored ? "does not reach the Saved page" : "answered false");
        return 1;
    }
    std::printf("%d library records restored with the Saved page open:\n", count);
    std::printf("  restore (read, check, write, flush):    %8.1f ms (aim: under 1000 ms)\n",
                bench::millisBetween(start, stored));
    std::printf("  until the Saved page's grid shows them: %8.1f ms\n",
                bench::millisBetween(start, onPage));
    std::printf("  longest stall of the loop:              %8.1f ms (aim: none over 100 ms)\n",
                probe.longestMs());
    std::printf("    of it until the restore had ended:    %8.1f ms\n", stallOfRestore);
    std::printf("  stalls over 50 ms (start, length):");
    for (const StallProbe::Stall& stall : probe.longStalls()) {
        std::printf(" %.0f+%.0f", stall.at, stall.ms);
    }
    std::printf(" ms\n");
    std::printf("  the Saved page's holder published %d times, its grid holds %d cards\n",
                publishes, grid->property("count").toInt());

    // For comparison, what a restore cost that put the records one at a
    // time, each awaited, the page following each: a tenth of them, new
    // keys, the same page open.
    const int alone = std::max(1, count / 10);
    const Map records =
        playlistsDocument(alone, u"http://127.0.0.1:9"_s)
            .value(u"data"_s)
            .toMap()
            .value(services::BackupDocument::partKey(services::BackupPart::Playlists))
            .toMap();
    const std::shared_ptr<larder::Box> library = larder::Larder().box(u"LIBRARY"_s);
    publishes = 0;
    probe.start();
    const auto oneByOne = bench::Clock::now();
    for (const Map::Entry& entry : records) {
        test::run(library->put(u"again"_s + entry.first, entry.second), 60s);
    }
    const double oneByOneMs = bench::millisBetween(oneByOne, bench::Clock::now());
    test::runUntil([] { return false; }, 300ms);
    probe.stop();
    std::printf(
        "  for comparison, %d records put one at a time, each awaited: %.1f ms, longest stall "
        "%.1f ms, %d publishes of the page's holder\n",
        alone, oneByOneMs, probe.longestMs(), publishes);
    return 0;
}

int run(bench::PlaybackRig& rig, int songs, int playlists) {
    const QString musicFolder =
        services::StoragePaths::under(rig.home.file(u"downloads"_s)).musicPath;
    const QString backupFolder =
        services::StoragePaths::under(rig.home.file(u"downloads"_s)).backupPath;

    // The backup file and the songs' files, written before anything is timed.
    const QString backup = backupFolder + u"/20260101_120000_backup.json"_s;
    qint64 backupBytes = 0;
    {
        const Map document = backupDocument(
            songs, musicFolder, rig.music.server.baseUrl().toString(QUrl::StripTrailingSlash));
        const Map data = document.value(u"data"_s).toMap();
        const QString downloads =
            services::BackupDocument::partKey(services::BackupPart::Downloads);
        for (const auto& entry : data.value(downloads).toMap()) {
            if (!bench::writeSongFile(entry.second.toMap())) {
                std::fprintf(stderr, "cannot write the song files in %s\n",
                             qPrintable(musicFolder));
                return 1;
            }
        }
        QFile file(backup);
        const QByteArray bytes = writeJson(Value(document));
        backupBytes = bytes.size();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(backup));
            return 1;
        }
    }

    // The downloads page, open and at rest, empty.
    app::Router::instance().push(u"/saved/downloads_page"_s);
    if (!test::runUntil([&] { return e2e::findItem(rig.root(), u"downloadsPage"_s) != nullptr; },
                        10s)) {
        std::fprintf(stderr, "the downloads page does not open\n");
        return 1;
    }
    test::runUntil([] { return false; }, 1s);
    QQuickItem* list = e2e::findItem(rig.root(), u"downloadsList"_s);
    if (list == nullptr) {
        std::fprintf(stderr, "the downloads page shows no list\n");
        return 1;
    }

    // What the open page does while the records arrive: its holder's
    // publishes and its list models' structural changes (one rebuild
    // expected, not one per record).
    QQuickItem* page = e2e::findItem(rig.root(), u"downloadsPage"_s);
    struct PageCounts {
        int publishes = 0;
        int resets = 0;
        int inserted = 0;
    } pageCounts;
    QObject pageContext;
    if (auto* holder = page->findChild<app::PageCubit*>()) {
        QObject::connect(holder, &app::PageCubit::published, &pageContext,
                         [&] { ++pageCounts.publishes; });
    }
    for (QAbstractItemModel* model : page->findChildren<QAbstractItemModel*>()) {
        QObject::connect(model, &QAbstractItemModel::modelReset, &pageContext,
                         [&] { ++pageCounts.resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &pageContext,
                         [&](const QModelIndex&, int first, int last) {
                             pageCounts.inserted += last - first + 1;
                         });
    }

    // File storage as start-up makes it, with a picker that picks the file.
    FakeShareInterface share;
    FakeFilePicker picker;
    picker.pick = backup;
    app::ServiceLocator& registry = app::sl();
    services::FileStorage storage(
        share, picker,
        services::BackupTargets{&registry.get<services::SettingsManager>(),
                                &registry.get<services::LibraryService>(),
                                &registry.get<devuduv::DEVuduv>()});

    // What reading the file costs by itself, on the same loop.
    double parseMs = 0;
    {
        const auto begun = bench::Clock::now();
        QFile file(backup);
        if (!file.open(QIODevice::ReadOnly) || !parseJson(QByteArrayView(file.readAll())).isMap()) {
            return 1;
        }
        parseMs = bench::millisBetween(begun, bench::Clock::now());
    }

    const long peakBefore = kib("VmHWM");
    const long residentBefore = kib("VmRSS");
    const long heapBefore = bench::heapInUseKiB();
    StallProbe probe;
    probe.start();
    test::runUntil([] { return false; }, 100ms);
    const double idleStall = probe.longestMs();
    probe.start();
    const auto start = bench::Clock::now();
    bool restored = false;
    try {
        restored = test::run(storage.loadBackup(), 300s);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the restore failed: %s\n", error.what());
        return 1;
    }
    const auto stored = bench::Clock::now();
    const double stallOfRestore = probe.longestMs();
    const bool shown =
        test::runUntil([&] { return list->property("count").toInt() == kCollections; }, 120s);
    const auto onPage = bench::Clock::now();
    // Late notifications and the page's frames count too.
    test::runUntil([] { return false; }, 500ms);
    probe.stop();
    if (!restored || !shown) {
        std::fprintf(stderr, "the restore %s\n",
                     restored ? "does not reach the downloads page" : "answered false");
        return 1;
    }

    larder::LarderImpl& store = larder::Larder();
    std::printf(
        "backup file: %.1f MB; restored: %lld favourites, %lld history entries, %lld downloads "
        "in %d collections, %lld library records\n",
        double(backupBytes) / 1e6, (long long)store.box(u"FAVOURITES"_s)->length(),
        (long long)store.box(u"SONG_HISTORY"_s)->length(),
        (long long)store.box(u"DOWNLOADS"_s)->length(), kCollections,
        (long long)store.box(u"LIBRARY"_s)->length());
    std::printf("restore (read, check, write, flush):      %8.1f ms\n",
                bench::millisBetween(start, stored));
    std::printf("until the downloads page shows them:      %8.1f ms\n",
                bench::millisBetween(start, onPage));
    std::printf("longest stall of the loop, whole run:     %8.1f ms (aim: none over 100 ms)\n",
                probe.longestMs());
    std::printf("  of it until the restore had ended:      %8.1f ms\n", stallOfRestore);
    std::printf("  of the idle window beforehand:          %8.1f ms\n", idleStall);
    std::printf("stalls over 50 ms (start after the restore began, length):");
    for (const StallProbe::Stall& stall : probe.longStalls()) {
        std::printf(" %.0f+%.0f", stall.at, stall.ms);
    }
    std::printf(" ms\n");
    std::printf(
        "the downloads page meanwhile: %d publishes of its holder, %d model resets, %d rows "
        "inserted\n",
        pageCounts.publishes, pageCounts.resets, pageCounts.inserted);
    std::printf("for comparison, the backup file read and parsed alone: %.1f ms\n", parseMs);
    std::printf(
        "peak resident memory: %ld MiB before, %ld MiB after (resident before %ld MiB, now %ld "
        "MiB; heap in use %ld -> %ld MiB)\n",
        peakBefore / 1024, kib("VmHWM") / 1024, residentBefore / 1024, kib("VmRSS") / 1024,
        heapBefore / 1024, bench::heapInUseKiB() / 1024);

    // The same file restored again, over the records the first restore
    // left: every record replaces one of the same key.
    {
        probe.start();
        const auto again = bench::Clock::now();
        bool restoredAgain = false;
        try {
            restoredAgain = test::run(storage.loadBackup(), 300s);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "the second restore failed: %s\n", error.what());
        }
        const double againMs = bench::millisBetween(again, bench::Clock::now());
        test::runUntil([] { return false; }, 500ms);
        probe.stop();
        std::printf(
            "the same file restored again over it: %s in %.1f ms, longest stall %.1f ms "
            "(stalls over 50 ms:",
            restoredAgain ? "restored" : "not restored", againMs, probe.longestMs());
        for (const StallProbe::Stall& stall : probe.longStalls()) {
            std::printf(" %.0f+%.0f", stall.at, stall.ms);
        }
        std::printf(" ms)\n");
    }

    // For comparison, each of the restore's large writes alone, written
    // again in one putAll with one field changed: into a box no view
    // follows, and into its own box with the window's followers alive.
    const auto rewrite = [&](const QString& from, const QString& into) {
        larder::BoxEntries entries;
        for (const auto& [key, value] : store.box(from)->toMap()) {
            Map changed = value.toMap().deepCopy();
            changed.insert(u"benchRound"_s, 1);
            entries.emplace_back(key, changed);
        }
        probe.start();
        const auto putStart = bench::Clock::now();
        test::run(store.box(into)->putAll(std::move(entries)), 120s);
        const double putMs = bench::millisBetween(putStart, bench::Clock::now());
        test::runUntil([] { return false; }, 300ms);
        probe.stop();
        std::printf(
            "for comparison, %s written again into %s in one putAll: %.1f ms, longest "
            "stall %.1f ms\n",
            qPrintable(from), qPrintable(into), putMs, probe.longestMs());
    };
    test::run(store.openBox(u"BENCH_SCRATCH"_s));
    rewrite(u"FAVOURITES"_s, u"BENCH_SCRATCH"_s);
    for (const QString& box : {u"FAVOURITES"_s, u"SONG_HISTORY"_s, u"DOWNLOADS"_s}) {
        rewrite(box, box);
    }
    return playlists > 0 ? restorePlaylists(rig, storage, picker, backupFolder, playlists) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    const int songs = argc > 1 ? std::max(kCollections, QByteArray(argv[1]).toInt()) : 10000;
    const int playlists = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 10000;
    bench::PlaybackRig rig(5);
    return run(rig, songs, playlists);
}
