// The download pages in the real window with 1,000 downloads in 100
// collections (each song's small file in the music folder):
//
//   first frame     from the page's route pushed (the downloads page, a
//                   collection's page, the downloading page) to the first
//                   frame that shows its rows; the first opening since the
//                   start apart from the median of the openings after it
//   progress        five songs downloaded into one collection against a
//                   loopback video service that sends each file at a pace
//                   (three running, two waiting): while the three report
//                   progress and none has ended, each page's row
//                   delegates made and destroyed, its models' resets,
//                   row insertions, removals and moves (aim: 0 for each),
//                   beside the progress steps the transfers reported and
//                   the data changes the rows were told of
//
//   xvfb-run -a -s "-screen 0 1400x900x24" bench_download_pages
#include "download_records.h"
#include "playback_rig.h"

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/download_rows.h"
#include "app/views/item_actions.h"
#include "larder/larder.h"
#include "services/downloads/download_manager.h"
#include "services/storage/file_storage.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSongs = 1000;
constexpr int kCollections = 100;
constexpr qint64 kEpoch = 1'760'000'000'000;
// About six seconds a transfer at loopback: long enough to see many steps.
constexpr qint64 kFileBytes = 1200 * 1024;
constexpr qint64 kBytesPerSecond = 200 * 1024;
const QString kStreamPath = u"/media/download.m4a"_s;

const QString kDownloadsPage = u"/saved/downloads_page"_s;
const QString kCollectionPage = u"/saved/downloads_page/download_playlist_page"_s;
const QString kDownloadingPage = u"/saved/downloads_page/downloading_page"_s;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// The time of the first frame that shows an item: the tree is looked at on
// the GUI thread before each frame is prepared (afterAnimating), and the
// frame prepared after the item was there is the one that shows it.
// frameSwapped may come from the render thread.
class FirstFrame {
  public:
    FirstFrame(QQuickWindow* window, QQuickItem* root) : root_(root) {
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [this] {
            if (!name_.isEmpty() && !found_ && e2e::findItem(root_, name_) != nullptr) {
                found_ = true;
            }
        });
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                if (found_ && !shown_) {
                    shownAt_ = bench::Clock::now();
                    shown_ = true;
                }
            },
            Qt::DirectConnection);
    }
    // Runs the loop until a frame shows an item named `name`; that frame's
    // time, or nothing.
    std::optional<bench::Clock::time_point> waitFor(const QString& name) {
        found_ = false;
        shown_ = false;
        name_ = name;
        const bool seen = test::runUntil([&] { return shown_.load(); }, 20s);
        name_.clear();
        return seen ? std::optional(shownAt_) : std::nullopt;
    }

  private:
    QQuickItem* root_;
    QString name_;
    std::atomic<bool> found_{false};
    std::atomic<bool> shown_{false};
    bench::Clock::time_point shownAt_;
};

// What happens to a page's rows and models while it is watched: the row
// delegates (items of the given object names under the page) made and
// destroyed, and the structural signals of every list model the page's
// holder owns.
class RowWatch {
  public:
    struct Counts {
        int created = 0;
        int destroyed = 0;
        int resets = 0;
        int inserted = 0;
        int removed = 0;
        int moved = 0;
        int dataChanged = 0;
    };

    RowWatch(QQuickItem* page, QStringList names) : page_(page), names_(std::move(names)) {
        for (QAbstractItemModel* model : page->findChildren<QAbstractItemModel*>()) {
            ++models_;
            QObject::connect(model, &QAbstractItemModel::modelReset, &context_,
                             [this] { ++counts_.resets; });
            QObject::connect(model, &QAbstractItemModel::rowsInserted, &context_,
                             [this](const QModelIndex&, int first, int last) {
                                 counts_.inserted += last - first + 1;
                             });
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context_,
                             [this](const QModelIndex&, int first, int last) {
                                 counts_.removed += last - first + 1;
                             });
            QObject::connect(model, &QAbstractItemModel::rowsMoved, &context_,
                             [this] { ++counts_.moved; });
            QObject::connect(model, &QAbstractItemModel::dataChanged, &context_,
                             [this] { ++counts_.dataChanged; });
        }
        scan(false);
        scans_.setInterval(5);
        QObject::connect(&scans_, &QTimer::timeout, &context_, [this] { scan(true); });
        scans_.start();
    }

    // Counts from now on.
    void restart() {
        scan(false);
        counts_ = {};
    }
    Counts counts() {
        scan(true);
        return counts_;
    }
    int models() const { return models_; }
    int rows() const { return int(seen_.size()); }

  private:
    void scan(bool count) {
        if (page_.isNull()) {
            return;
        }
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (names_.contains(item->objectName()) && !seen_.contains(item)) {
                seen_.insert(item);
                if (count) {
                    ++counts_.created;
                }
                QObject::connect(item, &QObject::destroyed, &context_, [this, item] {
                    seen_.remove(item);
                    ++counts_.destroyed;
                });
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(page_);
    }

    QPointer<QQuickItem> page_;
    QStringList names_;
    QSet<QObject*> seen_;
    Counts counts_;
    int models_ = 0;
    QTimer scans_;
    QObject context_;
};

class PagesBench {
  public:
    explicit PagesBench(bench::PlaybackRig& rig)
        : rig_(rig),
          frames_(rig.window(), rig.root()),
          manager_(app::sl().get<services::DownloadManager>()) {}

    bool seed() {
        const QString music =
            services::StoragePaths::under(rig_.home.file(u"downloads"_s)).musicPath;
        larder::BoxEntries entries;
        for (int i = 0; i < kSongs; ++i) {
            const Map record = bench::downloadRecord(i, i % kCollections, music, kEpoch, origin());
            if (!bench::writeSongFile(record)) {
                return false;
            }
            entries.emplace_back(larder::Key(bench::fileSongId(i)), record);
        }
        test::run(larder::Larder().box(u"DOWNLOADS"_s)->putAll(std::move(entries)), 60s);
        return test::runUntil([&] { return manager_.playlists().value().size() == kCollections; },
                              30s);
    }

    // The media host of the songs to download: an mp4 audio stream, sent
    // at a pace.
    void serveDownloads() {
        const unspool::test::FakeAudioStream webm{
            .tag = 251,
            .bitrate = 64000,
            .size = 1,
            .path = QString::fromUtf8(bench::PlaybackRig::kMediaPath)};
        const unspool::test::FakeAudioStream mp4{
            .tag = 140,
            .bitrate = 128000,
            .size = kFileBytes,
            .path = kStreamPath,
            .mimeType = uR"(audio/mp4; codecs=\"mp4a.40.2\")"_s};
        rig_.video.streams({webm, mp4});
        const QByteArray bytes = test::FakeHttpServer::pattern(0, kFileBytes);
        test::FakeRoute route;
        route.handler = [bytes](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
            HttpHeaders headers;
            headers.add("Content-Type", "audio/mp4");
            return serveByteRanges(responder, bytes.size(), std::move(headers),
                                   [bytes](qint64 start, qint64 end) -> Task<ByteSource> {
                                       co_return e2e::pacedSource(bytes.mid(start, end - start),
                                                                  kBytesPerSecond);
                                   });
        };
        rig_.video.server.on("", kStreamPath, std::move(route));
    }

    // Opens the route and gives the time to the first frame that shows an
    // item named `row`; -1 when none shows.
    double open(const QString& location, const Value& extra, const QString& row) {
        const auto start = bench::Clock::now();
        // As the pages' holders push their routes.
        app::itemActions().push(location, extra);
        const std::optional<bench::Clock::time_point> shown = frames_.waitFor(row);
        if (!shown) {
            std::fprintf(stderr, "at %s, no frame showed %s (%s)\n",
                         qPrintable(app::Router::instance().location()), qPrintable(row),
                         e2e::findItem(rig_.root(), row) != nullptr ? "it is there" : "none there");
            e2e::screenshot(rig_.window(), u"bench-download-pages-missing"_s);
            return -1;
        }
        return bench::millisBetween(start, *shown);
    }
    bool back(const QString& to) {
        app::Router::instance().pop();
        const bool there =
            test::runUntil([&] { return app::Router::instance().location() == to; }, 5s);
        // The page turned out of sight and gone.
        test::runUntil([] { return false; }, 600ms);
        return there;
    }

    // The first opening and the median of `again` more.
    bool firstFrames(const QString& name, const QString& location, const Value& extra,
                     const QString& row, const QString& from, int again) {
        const double first = open(location, extra, row);
        std::vector<double> later;
        bool fine = first >= 0 && back(from);
        for (int i = 0; fine && i < again; ++i) {
            const double ms = open(location, extra, row);
            later.push_back(ms);
            fine = ms >= 0 && back(from);
        }
        if (!fine) {
            std::fprintf(stderr, "%s shows no rows\n", qPrintable(name));
            return false;
        }
        std::printf("first frame, %-34s first %7.1f ms, then median of %d %7.1f ms\n",
                    qPrintable(name + u':'), first, again, median(later));
        return true;
    }

    // Five songs downloaded into the first collection while `page` (named
    // so in the tree) is open; counts what its rows go through while the
    // three running transfers report progress and none has ended.
    bool progress(const QString& name, const QString& pageName, const QStringList& rows) {
        QQuickItem* page = nullptr;
        if (!test::runUntil(
                [&] { return (page = e2e::findItem(rig_.root(), pageName)) != nullptr; }, 10s)) {
            std::fprintf(stderr, "no %s\n", qPrintable(pageName));
            return false;
        }
        test::runUntil([] { return false; }, 600ms);
        RowWatch watch(page, rows);
        for (int i = 0; i < 5; ++i) {
            const int number = kSongs + round_ * 5 + i;
            Map song = bench::downloadRecord(number, 0, {}, kEpoch, origin());
            song.remove(u"status"_s);
            song.remove(u"path"_s);
            detach(manager_.downloadSong(song), "the benchmark's download");
        }
        ++round_;
        int steps = 0;
        using Progress = services::DownloadManager::Progress;
        std::vector<std::pair<std::shared_ptr<Progress>, ChangeNotifier::Token>> followed;
        const auto running = [&] {
            if (manager_.active().size() < services::DownloadManager::maxConcurrent) {
                return false;
            }
            for (const QString& id : manager_.active()) {
                const auto notifier = manager_.getProgressNotifier(id);
                if (notifier == nullptr || notifier->value() <= 0) {
                    return false;
                }
            }
            return true;
        };
        if (!test::runUntil(running, 30s)) {
            std::fprintf(stderr, "the downloads do not run\n");
            return false;
        }
        // Settled on the new rows; from here on only progress is reported
        // until the first transfer ends. The counts are taken the moment a
        // transfer reports its end or the records change (its record
        // written), before the rows hear of it.
        test::runUntil([] { return false; }, 100ms);
        const QList<app::DownloadRowModel*> bars = page->findChildren<app::DownloadRowModel*>();
        const auto pushesNow = [&] {
            int pushes = 0;
            for (const app::DownloadRowModel* model : bars) {
                pushes += model->progressPushes();
            }
            return pushes;
        };
        std::optional<RowWatch::Counts> counts;
        int pushes = 0;
        bench::Clock::time_point start;
        bench::Clock::time_point end;
        const auto stop = [&] {
            if (!counts) {
                end = bench::Clock::now();
                counts = watch.counts();
                pushes += pushesNow();
            }
        };
        for (const QString& id : manager_.active()) {
            auto notifier = manager_.getProgressNotifier(id);
            Progress* raw = notifier.get();
            followed.emplace_back(notifier, notifier->addListener([&, raw] {
                if (!counts) {
                    ++steps;
                    if (raw->value() >= 1) {
                        stop();
                    }
                }
            }));
        }
        const auto records = manager_.downloads().addListener(stop);
        watch.restart();
        pushes = -pushesNow();
        start = bench::Clock::now();
        test::runUntil([&] { return counts.has_value(); }, 60s);
        manager_.downloads().removeListener(records);
        stop();
        const double ms = bench::millisBetween(start, end);
        for (auto& [notifier, token] : followed) {
            notifier->removeListener(token);
        }
        std::printf("progress, %s (%d models, %d rows shown), %.1f s of three transfers running:\n",
                    qPrintable(name), watch.models(), watch.rows(), ms / 1000);
        std::printf(
            "  progress steps reported %d; rows told of progress %d times, data changes %d\n",
            steps, pushes, counts->dataChanged);
        std::printf(
            "  row delegates made %d, destroyed %d; model resets %d, rows inserted %d, removed %d, "
            "moved %d (aim 0 for each)\n",
            counts->created, counts->destroyed, counts->resets, counts->inserted, counts->removed,
            counts->moved);
        return test::runUntil([&] { return manager_.idle(); }, 120s);
    }

    QString origin() const {
        return rig_.music.server.baseUrl().toString(QUrl::StripTrailingSlash);
    }

    bench::PlaybackRig& rig_;
    FirstFrame frames_;
    services::DownloadManager& manager_;
    int round_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    bench::PlaybackRig rig(5);
    PagesBench pages(rig);
    if (!pages.seed()) {
        std::fprintf(stderr, "the downloads could not be stored\n");
        return 1;
    }
    pages.serveDownloads();
    std::printf("%d downloads in %d collections\n", kSongs, kCollections);

    const Value firstCollection(Map{{u"playlistId"_s, bench::collectionId(0)}});
    // From the Saved section's own page, where the library's tile opens it.
    app::Router::instance().goBranch(2);
    test::runUntil([] { return false; }, 1s);
    if (!pages.firstFrames(u"the downloads page"_s, kDownloadsPage, {}, u"downloadRow"_s,
                           u"/saved"_s, 4)) {
        return 1;
    }
    app::Router::instance().push(kDownloadsPage);
    if (!test::runUntil([&] { return e2e::findItem(rig.root(), u"downloadRow"_s) != nullptr; },
                        10s) ||
        !pages.firstFrames(u"a collection's page (10 songs)"_s, kCollectionPage, firstCollection,
                           u"downloadedSongTile"_s, kDownloadsPage, 4)) {
        return 1;
    }

    bool fine = pages.progress(u"the downloads page"_s, u"downloadsPage"_s, {u"downloadRow"_s});
    app::itemActions().push(kCollectionPage, firstCollection);
    fine = fine && pages.progress(u"the collection's page"_s, u"downloadPlaylistPage"_s,
                                  {u"downloadedSongTile"_s});
    fine = fine && pages.back(kDownloadsPage);
    app::Router::instance().push(kDownloadingPage);
    fine = fine && pages.progress(u"the downloading page"_s, u"downloadingPage"_s,
                                  {u"runningRow"_s, u"queuedRow"_s});
    return fine ? 0 : 1;
}
