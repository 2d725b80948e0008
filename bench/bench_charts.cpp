// The home feed's chart previews: sixteen chart hosts on the loopback, each
// answering after a fixed delay (300 ms by default), and the time
// ChartsService::getChartsWithPreviews takes for all of them. Fetched side by
// side the total stays near one delay; one after another it would be sixteen.
// Also one chart alone, and the chart page parse by itself.
//
//   bench_charts [delay in ms, default 300] [rounds, default 5]
#include "devuduv/charts/charts_service.h"
#include "platform/http/http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tunora;
using namespace tunora::devuduv;

namespace {

QByteArray chartPage() {
    QFile file(QStringLiteral(TUNORA_CHART_PAGE));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", TUNORA_CHART_PAGE);
        std::exit(1);
    }
    return file.readAll();
}

const QByteArray kSpotifyAnswer =
    R"({"chartEntryViewResponses":[{"entries":[{"trackMetadata":{"trackName":"One",)"
    R"("artists":[{"name":"A"}],"displayImageUri":"https://img.test/one.jpg"}}]}]})";

// Answers every request after `delay`: the page for chart pages, the JSON
// for the chart data.
class DelayedHost {
  public:
    DelayedHost(std::chrono::milliseconds delay, QByteArray page) : page_(std::move(page)) {
        server_.listen();
        server_.setFallback(
            [this, delay](const HttpServerRequest& request, HttpResponder& responder) -> Task<> {
                ++requests;
                const bool data = request.path.startsWith(QLatin1String("/public/"));
                HttpHeaders headers{
                    {"Content-Type", data ? "application/json" : "text/html; charset=UTF-8"}};
                const QByteArray body = data ? kSpotifyAnswer : page_;
                co_await responder.delay(delay);
                co_await responder.send(200, std::move(headers), body);
            });
    }

    QString origin() const { return server_.baseUrl().toString(QUrl::StripTrailingSlash); }
    int requests = 0;

  private:
    QByteArray page_;
    HttpServer server_;
};

double seconds(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The fixture's broken rows would warn on every parse.
    QLoggingCategory::setFilterRules(QStringLiteral("Billboard=false\nSpotify=false"));
    const std::chrono::milliseconds delay(argc > 1 ? std::atoi(argv[1]) : 300);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QByteArray page = chartPage();

    DelayedHost pages(delay, page);
    DelayedHost data(delay, page);
    ChartsConfig config;
    config.chartPagesHost = pages.origin();
    config.spotifyChartsHost = data.origin();
    config.spotifyDomain = QUrl(data.origin()).authority() + QLatin1Char('/');
    config.defaultChartIcon = QStringLiteral("https://icon.test/icon-512x512.png");
    const ChartsService service(config);

    std::printf("16 chart hosts, each answering after %lld ms (one after another: %.2f s)\n",
                static_cast<long long>(delay.count()), 16 * double(delay.count()) / 1000);
    double best = 1e300;
    double worst = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const std::vector<ChartURL> charts = QCoro::waitFor(service.getChartsWithPreviews());
        const double elapsed = seconds(clock);
        const auto previews = std::count_if(
            charts.begin(), charts.end(), [](const ChartURL& c) { return c.imageUrl.has_value(); });
        std::printf("  round %d: getChartsWithPreviews %7.3f s, %lld of %zu with a preview\n",
                    round + 1, elapsed, static_cast<long long>(previews), charts.size());
        best = std::min(best, elapsed);
        worst = std::max(worst, elapsed);
    }
    std::printf("  best %.3f s, worst %.3f s; %d requests in all\n", best, worst,
                pages.requests + data.requests);

    QElapsedTimer clock;
    clock.start();
    const ChartModel one =
        QCoro::waitFor(service.getBillboardChart(service.getAllBillboardCharts()[1]));
    std::printf("one chart page alone: %.3f s (%zu entries)\n", seconds(clock), one.items.size());

    constexpr int parses = 200;
    clock.start();
    std::size_t entries = 0;
    for (int i = 0; i < parses; ++i) {
        entries += parseBillboardChart(QString::fromUtf8(page), config, QString()).items.size();
    }
    std::printf("chart page parse (%lld bytes): %.3f ms each\n",
                static_cast<long long>(page.size()), seconds(clock) * 1e3 / parses);
    return entries > 0 ? 0 : 1;
}
