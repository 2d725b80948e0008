// The music service's pages through the real program and its window, against
// loopback fakes:
//
//   Home          the time to the Home tab's first shelves (the first frame
//                 showing the feed) while the chart pages' host stalls (it
//                 never answers within the charts' 10 s) and the catalogue's
//                 charts answer 300 ms late: from the program's start and
//                 from the feed's request.
//   a playlist    the browse page of a playlist of 1,000 songs in one answer:
//                 the answer sent to the first frame showing rows (aim
//                 < 150 ms), the frames while the list is flicked (aim: none
//                 over 16 ms on the software scene graph) and resident memory.
//
//   QT_QUICK_BACKEND=software xvfb-run -a -s "-screen 0 1400x900x24" bench_music_pages
#include "page_rig.h"

#include "app/holders/page_cubit.h"
#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "fake_chart_hosts.h"
#include "platform/json/json.h"
#include "support/fixtures.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>

#include <cstdio>
#include <map>
#include <memory>

using namespace tunora;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSongs = 1000;
constexpr auto kChartDelay = 300ms;
const QString kPlaylist = u"VLPLbench"_s;

// The browse endpoint's answers by the body's "browseId" or the query's
// "ctoken", with the times the playlist's answer was asked for and sent.
struct BrowseAnswers {
    std::map<QString, QByteArray> bodies;
    std::optional<bench::Clock::time_point> playlistAsked, playlistSent, homeAsked;
};

Task<> answer(std::shared_ptr<BrowseAnswers> answers, const HttpServerRequest& request,
              HttpResponder& responder) {
    QString key = request.query().queryItemValue(u"ctoken"_s, QUrl::FullyDecoded);
    if (key.isEmpty()) {
        key = parseJson(QByteArrayView(request.body))[u"browseId"_s].textOr();
    }
    const bool playlist = key == kPlaylist;
    if (playlist) {
        answers->playlistAsked = bench::Clock::now();
    } else if (key == u"FEmusic_home"_s && !answers->homeAsked) {
        answers->homeAsked = bench::Clock::now();
    }
    const auto found = answers->bodies.find(key);
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    // A copy of its own for each answer: the stored body stays the table's.
    QByteArray body = found != answers->bodies.end()
                          ? QByteArray(found->second.constData(), found->second.size())
                          : QByteArray("{}");
    co_await responder.send(found != answers->bodies.end() ? 200 : 404, std::move(headers),
                            std::move(body));
    if (playlist) {
        answers->playlistSent = bench::Clock::now();
    }
}

// A member of the home feed's fixture, its artwork on the music fake.
QByteArray homePage(const Value& fixture, const char* member, const QString& origin) {
    QByteArray page = writeJson(fixture[member]);
    return page.replace("https://lh3.googleusercontent.com/", (origin + u"/art/"_s).toUtf8());
}

// The hand-made playlist page of the browse page's tests with 1,000 rows in
// its one shelf, each a song of its own with its own artwork address, and
// no continuation.
QByteArray playlistPage(const QString& origin) {
    const Value pages =
        parseJson(QByteArrayView(test::readFixture(test::testData(u"browse/pages.json"_s))));
    const Value& page = pages[u"playlist"_s];
    const Value& shelf =
        page[u"contents"_s][u"singleColumnBrowseResultsRenderer"_s][u"tabs"_s][0][u"tabRenderer"_s]
            [u"content"_s][u"sectionListRenderer"_s][u"contents"_s][0][u"musicShelfRenderer"_s];
    const QByteArray rows = writeJson(shelf[u"contents"_s]);
    const QByteArray row = writeJson(shelf[u"contents"_s][0]);
    QByteArray many = "[";
    for (int i = 0; i < kSongs; ++i) {
        QByteArray song = row;
        // "pl1" is the row's video id, in its title and artwork address too.
        song.replace("pl1", u"bench%1"_s.arg(i, 4, 10, QChar(u'0')).toUtf8());
        many += (i > 0 ? "," : "") + song;
    }
    many += "]";
    QByteArray body = writeJson(page);
    body.replace(rows, many);
    const QByteArray continuations = "\"continuations\":" + writeJson(shelf[u"continuations"_s]);
    body.replace("," + continuations, "").replace(continuations + ",", "");
    body.replace("5 songs", "1,000 songs");
    return body.replace("@ORIGIN@", origin.toUtf8());
}

void homeFirstSuccess(bench::PageRig& rig, const std::shared_ptr<BrowseAnswers>& answers,
                      const test::FakeChartHosts& charts) {
    std::optional<bench::Clock::time_point> success;
    QObject context;
    const auto start = bench::Clock::now();
    rig.start(
        [&](app::StartupOptions& options) {
            options.chartsHost = charts.data.baseUrl().toString(QUrl::StripTrailingSlash);
            options.chartPagesHost = charts.pages.baseUrl().toString(QUrl::StripTrailingSlash);
        },
        [&](QQuickWindow* window) {
            QObject::connect(
                window, &QQuickWindow::frameSwapped, &context,
                [&, window] {
                    const auto now = bench::Clock::now();
                    if (!success &&
                        e2e::findItem(window->contentItem(), u"homeFeed"_s) != nullptr) {
                        success = now;
                    }
                },
                Qt::DirectConnection);
        });
    if (!test::runUntil([&] { return success.has_value(); }, 30s) || !answers->homeAsked) {
        std::printf("Home: no success within 30 s\n");
        return;
    }
    const std::size_t asked = charts.pages.requests().size() + charts.data.requests().size();
    std::printf(
        "Home, the chart pages' host stalled, the catalogue's charts answering %d ms late "
        "(%zu chart requests)\n",
        int(kChartDelay.count()), asked);
    std::printf("  program start -> Home's first shelves: %.1f ms\n",
                bench::millisBetween(start, *success));
    std::printf(
        "  the feed's request -> Home's first shelves: %.1f ms (the stalled charts "
        "alone would take 10000 ms)\n",
        bench::millisBetween(*answers->homeAsked, *success));
}

void playlistPageFigures(bench::PageRig& rig, const std::shared_ptr<BrowseAnswers>& answers) {
    QQuickItem* root = rig.root();
    bench::printMemory("before the playlist opens");
    const auto pushed = bench::Clock::now();
    QQuickItem* page = nullptr;
    app::Router::instance().push(
        u"/browse"_s, app::toVariant(Map{{u"endpoint"_s, Map{{u"browseId"_s, kPlaylist}}}}));
    // When the page's holder publishes the answer: the parse lies before it,
    // the building of the rows after it.
    std::optional<bench::Clock::time_point> published, resetting, reset;
    QObject context;
    app::PageCubit* holder = nullptr;
    const std::optional<bench::Clock::time_point> rows =
        bench::firstFrameShowing(rig.window(), [&] {
            page = e2e::findItem(root, u"browsePage"_s);
            if (page != nullptr && holder == nullptr &&
                (holder = page->findChild<app::PageCubit*>()) != nullptr) {
                // The list of shelves: the view answers its reset before
                // this program hears of it.
                if (auto* shelves = holder->property("sections").value<QAbstractItemModel*>()) {
                    QObject::connect(shelves, &QAbstractItemModel::modelAboutToBeReset, &context,
                                     [&] { resetting = bench::Clock::now(); });
                    QObject::connect(shelves, &QAbstractItemModel::modelReset, &context,
                                     [&] { reset = bench::Clock::now(); });
                }
                QObject::connect(holder, &app::PageCubit::stateChanged, &context, [&] {
                    if (!published && holder->state() == app::PageCubit::State::Success) {
                        published = bench::Clock::now();
                    }
                });
            }
            return page != nullptr && e2e::findItem(page, u"songTile"_s) != nullptr;
        });
    if (!rows || !answers->playlistSent) {
        std::printf("the playlist page showed no rows\n");
        return;
    }
    std::printf("The browse page of a playlist of %d songs\n", kSongs);
    std::printf("  the answer sent -> the first frame with rows: %.1f ms (aim < 150 ms)\n",
                bench::millisBetween(*answers->playlistSent, *rows));
    std::printf(
        "  (the push -> the request %.1f ms; the request -> the answer sent %.1f ms; "
        "the push -> rows %.1f ms)\n",
        bench::millisBetween(pushed, *answers->playlistAsked),
        bench::millisBetween(*answers->playlistAsked, *answers->playlistSent),
        bench::millisBetween(pushed, *rows));
    if (published) {
        std::printf(
            "  (the answer sent -> the holder's success %.1f ms; its success -> the "
            "first frame with rows %.1f ms)\n",
            bench::millisBetween(*answers->playlistSent, *published),
            bench::millisBetween(*published, *rows));
    }
    if (resetting && reset) {
        std::printf("  (the shelves' reset with the view's answer to it: %.1f ms)\n",
                    bench::millisBetween(*resetting, *reset));
    }
    // The music client alone, as the page's holder asks it: the same answer
    // fetched and read without the page.
    const auto asking = bench::Clock::now();
    test::run(
        app::sl().get<devuduv::DEVuduv>().browse(Map{{u"browseId"_s, kPlaylist}}, QString(), 2),
        60s);
    std::printf("  (the music client's browse of the same answer alone: %.1f ms)\n",
                bench::millisBetween(asking, bench::Clock::now()));
    e2e::waitForRest(rig.window(), page);
    QQuickItem* list = e2e::findItem(page, u"browseContent"_s);
    test::runUntil([] { return false; }, 1s);
    std::printf("  song rows built: %d\n", bench::countItems(page, u"songTile"_s));
    bench::measureFlicks(rig.window(), list);
    app::Router::instance().pop();
    test::runUntil([&] { return e2e::findItem(root, u"browsePage"_s) == nullptr; }, 5s);
}

}  // namespace

int main(int argc, char** argv) {
    auto application = bench::makeApplication(argc, argv);
    return bench::runInEventLoop([] {
        bench::PageRig rig;
        rig.seed({});
        const QString origin = rig.origin();

        auto answers = std::make_shared<BrowseAnswers>();
        const Value home =
            parseJson(QByteArrayView(test::readFixture(test::testData(u"home/home.json"_s))));
        answers->bodies[u"FEmusic_home"_s] = homePage(home, "homeFirst", origin);
        answers->bodies[u"HOME2"_s] = homePage(home, "homeSecond", origin);
        answers->bodies[u"HOME3"_s] = homePage(home, "homeThird", origin);
        answers->bodies[kPlaylist] = playlistPage(origin);
        test::FakeRoute route;
        route.handler = [answers](const HttpServerRequest& request, HttpResponder& responder) {
            return answer(answers, request, responder);
        };
        rig.music.server.on("POST", u"/youtubei/v1/browse"_s, std::move(route));

        // The chart pages' host stalls, the top 50 answers late; the default
        // chart icon lies on the pages' host.
        test::FakeChartHosts charts;
        charts.pages.onPrefix("GET", u"/charts/"_s, {.delay = std::chrono::minutes(5)});
        charts.data.on("GET", u"/public/v0/charts"_s,
                       {.headers = {{"Content-Type", "application/json"}},
                        .body = charts.topFifty(),
                        .delay = kChartDelay});
        charts.pages.onPrefix("GET", u"/wp-content/"_s, e2e::FakeMusicService::artwork());

        homeFirstSuccess(rig, answers, charts);
        playlistPageFigures(rig, answers);
    });
}
