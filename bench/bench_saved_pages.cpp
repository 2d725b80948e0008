// The saved pages through the real program and its window, over a store
// seeded in a temporary folder before the program starts: the library with
// 500 records (400 saved pages, 100 playlists of the user's), the favourites
// with 1,000 songs, the history with 5,000 entries and one playlist of the
// user's with 1,000 songs. For each page: the time from the user's step
// (the rail's Saved, or the page's route pushed as the library's card
// pushes it) to its first frame showing rows (aim < 150 ms), the frames
// while its list is flicked (aim: none over 16 ms on the software scene
// graph), and resident memory.
//
//   QT_QUICK_BACKEND=software xvfb-run -a -s "-screen 0 1400x900x24" bench_saved_pages [page...]
//
// The pages named (library, favourites, history, playlist) run alone, in
// that order; none named runs all four.
#include "page_rig.h"

#include "app/pages/favourites/favourites_cubit.h"
#include "app/pages/history/history_cubit.h"
#include "app/pages/library/library_cubit.h"
#include "app/pages/playlist_details/playlist_details_cubit.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kLibrarySaved = 400;
constexpr int kLibraryOwn = 100;
constexpr int kFavourites = 1000;
constexpr int kHistory = 5000;
constexpr int kPlaylistSongs = 1000;
constexpr qint64 kEpoch = 1700000000000;
const QString kBigPlaylist = u"CSTMPL1700000000000"_s;

larder::BoxEntries songs(int count, int first, const QString& origin, bool played) {
    larder::BoxEntries entries;
    for (int i = 0; i < count; ++i) {
        Map song = bench::songMap(first + i, origin);
        if (played) {
            song.insert(u"updatedAt"_s, Value(kEpoch + i));
        }
        entries.emplace_back(song[u"videoId"_s].toText(), Value(song));
    }
    return entries;
}

List songList(int count, int first, const QString& origin) {
    List list;
    for (auto& [key, song] : songs(count, first, origin, false)) {
        list.append(song);
    }
    return list;
}

larder::BoxEntries library(const QString& origin) {
    larder::BoxEntries entries;
    // The user's playlists: the big one, then small ones of 0 to 7 songs.
    for (int i = 0; i < kLibraryOwn; ++i) {
        const int count = i == 0 ? kPlaylistSongs : i % 8;
        entries.emplace_back(u"CSTMPL%1"_s.arg(kEpoch + i),
                             Value(Map{{u"title"_s, u"My Playlist %1"_s.arg(i)},
                                       {u"isPredefined"_s, false},
                                       {u"songs"_s, songList(count, 10000 + 10 * i, origin)},
                                       {u"createdAt"_s, kEpoch + i}}));
    }
    for (int i = 0; i < kLibrarySaved; ++i) {
        const QString id = u"OLAKbench%1"_s.arg(i, 4, 10, QChar(u'0'));
        const Map thumbnail{{u"url"_s, origin + u"/art/"_s + id + u"=w544-h544"_s},
                            {u"width"_s, 544},
                            {u"height"_s, 544}};
        entries.emplace_back(id, Value(Map{{u"title"_s, u"Saved Album %1"_s.arg(i)},
                                           {u"subtitle"_s, u"Album \u2022 2024"_s},
                                           {u"type"_s, u"ALBUM"_s},
                                           {u"playlistId"_s, id},
                                           {u"thumbnails"_s, List{Value(thumbnail)}},
                                           {u"endpoint"_s, Map{{u"browseId"_s, u"MPREb_"_s + id}}},
                                           {u"isPredefined"_s, true},
                                           {u"createdAt"_s, kEpoch + i}}));
    }
    return entries;
}

// The page's first frame with rows after `step`, then, when `flicks`, its
// list flicked.
void measure(bench::PageRig& rig, const char* name, const QString& pageName, const QString& rowName,
             const QString& listName, const std::function<void()>& step, bool flicks = true) {
    QQuickItem* root = rig.root();
    QQuickItem* page = nullptr;
    const auto start = bench::Clock::now();
    step();
    const std::optional<bench::Clock::time_point> shown =
        bench::firstFrameShowing(rig.window(), [&] {
            page = e2e::findItem(root, pageName);
            return page != nullptr && e2e::findItem(page, rowName) != nullptr;
        });
    std::printf("%s\n", name);
    if (!shown) {
        std::printf("  no rows shown within 20 s\n");
        return;
    }
    std::printf("  the step -> the first frame with rows: %.1f ms (aim < 150 ms)\n",
                bench::millisBetween(start, *shown));
    e2e::waitForRest(rig.window(), page);
    test::runUntil([] { return false; }, 1s);
    if (!flicks) {
        return;
    }
    QQuickItem* list = e2e::findItem(page, listName);
    std::printf("  rows built: %d\n", bench::countItems(page, rowName));
    bench::measureFlicks(rig.window(), list);
}

// The time to make the page's holder alone, apart from any page, over the
// same store: how much of the first frame's wait is the holder's reading.
template <typename Make>
void holderAlone(Make make) {
    const auto start = bench::Clock::now();
    auto holder = make();
    std::printf("  (its holder alone, made apart from the page: %.1f ms)\n",
                bench::millisBetween(start, bench::Clock::now()));
}

void pushAndMeasure(bench::PageRig& rig, const char* name, const QString& route,
                    const QString& pageName, const Value& extra = Value()) {
    measure(rig, name, pageName, u"swipeRow"_s, u"storedSongsList"_s,
            [&] { app::Router::instance().push(route, app::toVariant(extra)); });
    app::Router::instance().pop();
    test::runUntil([&] { return e2e::findItem(rig.root(), pageName) == nullptr; }, 5s);
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    QStringList named;
    for (int i = 1; i < argc; ++i) {
        named.append(QString::fromLocal8Bit(argv[i]));
    }
    const auto runs = [&named](const QString& page) {
        return named.isEmpty() || named.contains(page);
    };
    return bench::runInEventLoop([&runs] {
        bench::PageRig rig;
        const QString origin = rig.origin();
        const auto seeding = bench::Clock::now();
        rig.seed({{u"LIBRARY"_s, library(origin)},
                  {u"FAVOURITES"_s, songs(kFavourites, 1, origin, false)},
                  {u"SONG_HISTORY"_s, songs(kHistory, 1, origin, true)}});
        std::printf("store seeded in %.0f ms\n",
                    bench::millisBetween(seeding, bench::Clock::now()));
        rig.start();
        test::runUntil([] { return false; }, 2s);
        bench::printMemory("at rest on Home");

        // The Saved section's root is shown whichever pages run: the others
        // are pushed over it, as its cards push them.
        measure(
            rig, "The library, 500 records", u"libraryPage"_s, u"libraryCard"_s, u"libraryGrid"_s,
            [&] {
                QTest::mouseClick(rig.window(), Qt::LeftButton, {},
                                  e2e::centreOf(e2e::findItem(rig.root(), u"rail2"_s)));
            },
            runs(u"library"_s));
        if (runs(u"library"_s)) {
            holderAlone([] {
                auto holder = std::make_unique<app::LibraryCubit>();
                holder->open();
                return holder;
            });
        }
        if (runs(u"favourites"_s)) {
            pushAndMeasure(rig, "The favourites, 1,000 songs", u"/saved/favourites_page"_s,
                           u"favouritesPage"_s);
            holderAlone([] { return std::make_unique<app::FavouritesCubit>(); });
        }
        if (runs(u"history"_s)) {
            pushAndMeasure(rig, "The history, 5,000 entries", u"/saved/history_page"_s,
                           u"historyPage"_s);
            holderAlone([] { return std::make_unique<app::HistoryCubit>(); });
        }
        if (runs(u"playlist"_s)) {
            pushAndMeasure(rig, "A playlist of the user's, 1,000 songs",
                           u"/saved/playlist_details"_s, u"playlistDetailsPage"_s,
                           Map{{u"playlistkey"_s, kBigPlaylist}});
            holderAlone([] { return std::make_unique<app::PlaylistDetailsCubit>(kBigPlaylist); });
        }
    });
}
