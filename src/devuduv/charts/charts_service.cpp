/*
 * Fetches music charts and turns them into ChartModel values, from web pages through CSS selectors
 * or from JSON through a Value tree. The public methods pass copies of the configuration to free
 * coroutines, which download through getWithin(), hand the body to a parser and turn failures into
 * ChartsError. Previews run on the same two fetches and keep only the first entry's image. Whether
 * an address is read as a page or as JSON depends on its text alone, through isSpotifyUrl().
 */
#include "devuduv/charts/charts_service.h"

#include "platform/core/log.h"
#include "platform/html/html_document.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "tunora/build_config.h"

#include <QRegularExpression>
#include <QTimer>

#include <memory>
#include <utility>

namespace tunora::devuduv {

namespace {

const Logger& billboardLog() {
    static const Logger log("Billboard");
    return log;
}

const Logger& spotifyLog() {
    static const Logger log("Spotify");
    return log;
}

// `spotify` picks the host that `path` is appended to. The paths begin with a slash because the
// configured hosts end without one.
struct FixedChart {
    const char* title;
    bool spotify;
    const char* path;
};

// The offered charts, in the order they are shown.
constexpr FixedChart kCharts[] = {
    {"Spotify Top 50 Global", true, "/public/v0/charts"},
    {"Hot 100", false, "/charts/hot-100/"},
    {"Billboard 200", false, "/charts/billboard-200/"},
    {"Global 200", false, "/charts/billboard-global-200/"},
    {"Artist 100", false, "/charts/artist-100/"},
    {"Streaming Songs", false, "/charts/streaming-songs/"},
    {"Radio Songs", false, "/charts/radio-songs/"},
    {"Digital Sales", false, "/charts/digital-song-sales/"},
    {"Pop Songs", false, "/charts/pop-songs/"},
    {"Adult Contemporary", false, "/charts/adult-contemporary/"},
    {"Country Songs", false, "/charts/country-songs/"},
    {"Rock & Alternative", false, "/charts/rock-songs/"},
    {"R&B / Hip-Hop", false, "/charts/r-b-hip-hop-songs/"},
    {"Latin Songs", false, "/charts/latin-songs/"},
    {"Dance/Electronic", false, "/charts/dance-electronic-songs/"},
    {"Christian Songs", false, "/charts/christian-songs/"},
};

// Shared by the fetch and the parser, so a bad answer reads the same wherever it was noticed.
const QString kSpotifyFailure = QStringLiteral("Something went wrong while parsing the page");

std::optional<QString> textOf(const Value& value) {
    return value.isText() ? std::optional(value.toText()) : std::nullopt;
}

// GETs `url` with its own client, within `timeout` from the request to its
// last byte: a transfer time-out alone would never end a host that sends a
// byte now and then. When the time runs out the client is closed, which
// fails the running request on the next turn of the loop; that failure is
// then reported as the time-out it is.
Task<HttpResponse> getWithin(std::chrono::milliseconds timeout, QUrl url, HttpHeaders headers) {
    // Held by pointer so that the timer's handler can destroy the client while the request is
    // still running.
    auto client = std::make_unique<HttpClient>();
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The handler refers to locals of this coroutine. The timer is declared after them and so
    // destroyed before them, which keeps the handler from running once they are gone. The flag is
    // set before the client is closed, so the catch below can tell this failure from others.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timedOut = true;
        client.reset();
    });
    timer.start(timeout);
    // Read before the request takes the address by move; the time-out message needs it later.
    const QString host = url.authority();
    try {
        HttpResponse response = co_await client->send(HttpRequest::get(std::move(url), headers));
        co_return response;
    } catch (const HttpError&) {
        // A failure that came before the time ran out goes on unchanged. Otherwise control leaves
        // the catch block and reaches the TimedOut error below.
        if (!timedOut) {
            throw;
        }
    }
    throw HttpError(HttpError::Kind::TimedOut, host,
                    QStringLiteral("The chart from %1 did not arrive within %2 ms").arg(host).arg(timeout.count()));
}

Task<ChartModel> fetchBillboard(ChartsConfig config, ChartURL chart) {
    try {
        HttpHeaders headers{{"User-Agent", ChartsService::kUserAgent}};
        const HttpResponse response = co_await getWithin(config.timeout, QUrl(chart.url), std::move(headers));
        // This error is caught by the handler below like the others, so the caller sees "Error:
        // Failed to load page" and the address is logged.
        if (response.status != 200) {
            throw ChartsError(QStringLiteral("Failed to load page"));
        }
        ChartModel model = parseBillboardChart(response.text(), config, chart.url);
        billboardLog().info(QStringLiteral("Billboard Charts: %1 tracks").arg(model.items.size()));
        co_return model;
    } catch (...) {
        billboardLog().warning(QStringLiteral("Error while getting data from:") + chart.url);
        const std::exception_ptr failure = std::current_exception();
        // The original exception goes along as the second argument, so its kind is not lost in the
        // text.
        throw ChartsError(QStringLiteral("Error: ") + describeException(failure), failure);
    }
}

// The model is declared outside the try block because the success line is logged after it; a
// failure leaves through the catch and logs nothing here.
Task<ChartModel> fetchSpotify(ChartsConfig config, ChartURL chart) {
    ChartModel model;
    try {
        const HttpResponse response = co_await getWithin(config.timeout, QUrl(chart.url), {});
        if (response.status != 200) {
            throw ChartsError(QStringLiteral("Failed to load chart"));
        }
        model = parseSpotifyChart(parseJson(response.text()));
    } catch (...) {
        throw ChartsError(kSpotifyFailure);
    }
    spotifyLog().info(QStringLiteral("Spotify Charts: %1 tracks").arg(model.items.size()));
    co_return model;
}

// The empty test is needed because a QString contains the empty string: without it, a
// configuration with no domain would send every chart to the JSON reader.
bool isSpotifyUrl(const ChartsConfig& config, const QString& url) {
    return !config.spotifyDomain.isEmpty() && url.contains(config.spotifyDomain);
}

// The image of the chart's first entry, or nothing; never fails.
Task<std::optional<QString>> fetchPreview(ChartsConfig config, ChartURL chart) {
    try {
        ChartModel model;
        if (isSpotifyUrl(config, chart.url)) {
            model = co_await fetchSpotify(config, chart);
        } else {
            model = co_await fetchBillboard(config, chart);
        }
        if (!model.items.empty()) {
            // This may itself be nothing, for a JSON entry without a text "displayImageUri". An
            // entry of a chart page has at least the default icon, which then becomes the preview.
            co_return model.items.front().imageUrl;
        }
    } catch (...) {
        // A failed chart page leaves two warnings, the one of fetchBillboard() and this one; a
        // failed JSON chart leaves only this one.
        qWarning().noquote() << QStringLiteral("Error fetching preview for ") + chart.title + QStringLiteral(": ") +
                                    describeException(std::current_exception());
    }
    co_return std::nullopt;
}

// Both parameters are taken by value, so the list and the configuration live in the coroutine and
// don't depend on the caller.
Task<std::vector<ChartURL>> withPreviews(ChartsConfig config, std::vector<ChartURL> charts) {
    // Tasks start when called: all the fetches are under way before the
    // first is awaited, so they run side by side on the loop.
    std::vector<Task<std::optional<QString>>> previews;
    previews.reserve(charts.size());
    for (const ChartURL& chart : charts) {
        previews.push_back(fetchPreview(config, chart));
    }
    for (std::size_t i = 0; i < charts.size(); ++i) {
        // Previews are collected in list order, whichever arrives first, so index i pairs each
        // image with its own chart. fetchPreview() turns failures into nothing, so one bad chart
        // does not end the loop early.
        charts[i].imageUrl = co_await std::move(previews[i]);
    }
    co_return charts;
}

}  // namespace

// The time-out is not part of the build configuration and keeps the default from the struct.
ChartsConfig ChartsConfig::fromBuild() {
    ChartsConfig config;
    config.chartPagesHost = QString::fromUtf8(build::kChartPagesHost);
    config.spotifyChartsHost = QString::fromUtf8(build::kCatalogueChartsHost);
    config.spotifyDomain = QString::fromUtf8(build::kCatalogueChartsDomain);
    config.defaultChartIcon = QString::fromUtf8(build::kChartDefaultIcon);
    return config;
}

ChartsService::ChartsService(ChartsConfig config) : config_(std::move(config)) {}

// Rebuilt from the table on each call. The order of kCharts is the order of the result, and the
// empty third value means that no preview is known yet.
std::vector<ChartURL> ChartsService::getAllBillboardCharts() const {
    std::vector<ChartURL> charts;
    charts.reserve(std::size(kCharts));
    for (const FixedChart& chart : kCharts) {
        const QString& host = chart.spotify ? config_.spotifyChartsHost : config_.chartPagesHost;
        charts.push_back({QString::fromUtf8(chart.title), host + QLatin1String(chart.path), {}});
    }
    return charts;
}

bool ChartsService::isSpotifyChart(const ChartURL& chart) const { return isSpotifyUrl(config_, chart.url); }

// Handing over copies of the list and the configuration is what lets the task outlive this
// service.
Task<std::vector<ChartURL>> ChartsService::getChartsWithPreviews() const {
    return withPreviews(config_, getAllBillboardCharts());
}

Task<std::optional<QString>> ChartsService::getChartPreview(ChartURL chart) const {
    return fetchPreview(config_, std::move(chart));
}

Task<ChartModel> ChartsService::getBillboardChart(ChartURL chart) const {
    return fetchBillboard(config_, std::move(chart));
}

Task<ChartModel> ChartsService::getSpotifyTop50Chart(ChartURL chart) const {
    return fetchSpotify(config_, std::move(chart));
}

// A page holds one container per chart row:
//
//   div.o-chart-results-list-row-container
//     ul.o-chart-results-list-row
//       li  [0] rank
//       li  [1] cover: img (data-lazy-src, else src)
//       li  [2] …
//       li  [3] h3.c-title (title), span.c-label (artist)
//       …
//
// The cells are every li inside the list, nested ones included, in document
// order; the positions count them all.
ChartModel parseBillboardChart(const QString& html, const ChartsConfig& config, const QString& source) {
    const HtmlDocument document(html);
    ChartModel model;
    const std::vector<HtmlElement> rows = document.select(u".o-chart-results-list-row-container");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Searched within the row's container, and only the first list found counts. A row without
        // one gets an empty cell vector, so the size test below covers both cases.
        const std::vector<HtmlElement> lists = rows[row].select(u"ul.o-chart-results-list-row");
        const std::vector<HtmlElement> cells = lists.empty() ? std::vector<HtmlElement>() : lists.front().select(u"li");
        // Cells 1 and 3 are read below, so index 3 must exist. With exactly 3 cells the row is
        // skipped and the loop goes on.
        if (cells.size() < 4) {
            // Rows are reported counting from 1, so index 0 is "row 1". The address and the last
            // text are filled in by one arg() call, so a percent sequence inside the address is
            // not taken for a place marker.
            billboardLog().warning(QStringLiteral("Left out row %1 of %2: it has %3")
                                       .arg(row + 1)
                                       .arg(source, lists.empty()
                                                        ? QStringLiteral("no chart list")
                                                        : QStringLiteral("%1 of its 4 cells").arg(cells.size())));
            continue;
        }
        // No match gives nothing, while a matching element without text gives "". Only the first
        // match is read.
        const auto firstText = [](const HtmlElement& cell, QStringView selector) {
            const std::vector<HtmlElement> found = cell.select(selector);
            return found.empty() ? std::nullopt : std::optional(found.front().text().trimmed());
        };
        const std::vector<HtmlElement> images = cells[1].select(u"img");
        QString raw;
        if (!images.empty()) {
            // "src" is used only when the "data-lazy-src" lookup gives nothing. With neither, raw
            // stays empty and chartImageUrl() answers with the default icon.
            raw = images.front()
                      .attribute(u"data-lazy-src")
                      .value_or(images.front().attribute(u"src").value_or(QString()));
        }
        model.items.push_back(
            {firstText(cells[3], u"h3.c-title"), firstText(cells[3], u"span.c-label"), chartImageUrl(raw, config)});
    }
    return model;
}

// For example, "cover-344x344.jpg" becomes "cover-180x180.jpg", while "cover.jpg" has no size
// ending and comes back as it is.
QString chartImageUrl(const QString& raw, const ChartsConfig& config) {
    if (raw.isEmpty() || raw.contains(QLatin1String("lazyload-fallback.gif"))) {
        return config.defaultChartIcon;
    }
    // \z, not $: PCRE's $ would also match before a final newline.
    static const QRegularExpression sizeEnding(QStringLiteral(R"((\d+x\d+)\.jpg\z)"));
    // replace() changes the string in place, so it works on a copy of the constant input.
    QString image = raw;
    return image.replace(sizeEnding, QStringLiteral("180x180.jpg"));
}

// {"chartEntryViewResponses": [{"entries": [{"trackMetadata": {"trackName",
// "artists": [{"name"}, …], "displayImageUri"}}, …]}, …]}
ChartModel parseSpotifyChart(const Value& answer) {
    const auto fail = [] { throw ChartsError(kSpotifyFailure); };
    // The order matters: the key is looked up only in a map, and the list is read only once it is
    // known to be one. An empty list fails here, so index 0 below exists.
    if (!answer.isMap() || !answer["chartEntryViewResponses"].isList() ||
        answer["chartEntryViewResponses"].toList().isEmpty()) {
        fail();
    }
    // Only the first response is read; further ones in the list are ignored.
    const Value& entries = answer["chartEntryViewResponses"][0]["entries"];
    if (!entries.isList()) {
        fail();
    }
    ChartModel model;
    for (const Value& entry : entries.toList()) {
        const Value& track = entry.isMap() ? entry["trackMetadata"] : Value::null();
        // One malformed entry fails the whole chart, unlike a chart page, where a bad row is left
        // out and the others stay.
        if (!track.isMap()) {
            fail();
        }
        // An entry without artists has no artist; it still counts.
        const Value& artists = track["artists"];
        if (!artists.isNull() && !artists.isList()) {
            fail();
        }
        // A missing or empty artist list ends up as null here, and the entry then gets no artist.
        // Of several artists only the first is kept.
        const Value& first = artists.isList() && !artists.toList().isEmpty() ? artists[0] : Value::null();
        // textOf() turns a field that is not text into nothing, so a missing name or image does
        // not fail the chart.
        model.items.push_back({textOf(track["trackName"]), first.isMap() ? textOf(first["name"]) : std::nullopt,
                               textOf(track["displayImageUri"])});
    }
    return model;
}

}  // namespace tunora::devuduv
