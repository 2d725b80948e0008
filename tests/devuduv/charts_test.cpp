/*
 * Checks the chart service over loopback HTTP: the list of charts, the readers of page and data
 * charts, the failure texts, the time-outs and the previews that join them. The ChartsTest fixture
 * holds two fake servers, and its config() points the service at them, so a test registers its
 * routes, builds a service from config() and runs the returned task on the event loop. Failures
 * are compared as text through failureOf. Log lines are collected by a LogCapture, which has to be
 * made before the fetch it listens to. The row reader is also called directly, without a server,
 * for special cases of markup.
 */
#include "devuduv/charts/charts_service.h"

#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <optional>

namespace tunora::devuduv {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into the unnamed
// namespace below. Moved in there, this overload and the next would go unused, and a failed
// comparison would no longer print these texts.
void PrintTo(const ChartItemModel& item, std::ostream* os) {
    // Present texts are quoted and absent ones are not, so a failure message tells an empty text
    // from a missing one, which the comparisons treat as different.
    const auto show = [](const std::optional<QString>& text) {
        return text ? "\"" + text->toStdString() + "\"" : std::string("nothing");
    };
    *os << "{" << show(item.title) << ", " << show(item.artist) << ", " << show(item.imageUrl) << "}";
}

void PrintTo(const ChartURL& chart, std::ostream* os) {
    *os << "{\"" << chart.title.toStdString() << "\", \"" << chart.url.toStdString() << "\", "
        << (chart.imageUrl ? "\"" + chart.imageUrl->toStdString() + "\"" : "nothing") << "}";
}

namespace {

using namespace std::chrono_literals;
using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;
using tunora::test::LogCapture;

// Expected unchanged wherever a row has no cover address, although its name holds a size, 512x512,
// like the ones that are rewritten in .jpg covers.
const QString kIcon = QStringLiteral("https://icon.test/icon-512x512.png");

// Gives an optional, so that expected items can mix it with nothing. text("") is a present but
// empty text and does not equal nothing.
std::optional<QString> text(const char* value) { return QString::fromUtf8(value); }
constexpr std::nullopt_t nothing = std::nullopt;

QByteArray chartPage() {
    // Read from disk at the first call and kept for the whole run; later callers get copies that
    // share the same bytes.
    static const QByteArray page =
        tunora::test::readFixture(tunora::test::testData(QStringLiteral("devuduv/chart_page.html")));
    return page;
}

FakeRoute html(QByteArray body, int status = 200) {
    return {.status = status, .headers = {{"Content-Type", "text/html; charset=UTF-8"}}, .body = std::move(body)};
}

FakeRoute jsonRoute(QByteArray body) {
    return {.headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// {"chartEntryViewResponses": [{"entries": [...]}]} around the given entries.
QByteArray spotifyAnswer(const QByteArray& entries) {
    // The entries are pasted in as text, so they must be objects joined by commas, without
    // brackets around them. An empty argument gives a valid answer with an empty list.
    return QByteArray(R"({"chartEntryViewResponses":[{"displayChart":{},"entries":[)") + entries + "]}]}";
}

// The first entry has two artists, of which the first is expected; the second has an empty list,
// so its artist is expected to be nothing. No comma follows the last entry, so a test can append
// another one that starts with a comma.
const char kTwoEntries[] =
    R"({"chartEntryData":{"currentRank":1},"trackMetadata":{"trackName":"One","artists":[{"name":"A1"},{"name":"A2"}],"displayImageUri":"https://img.test/one.jpg"}},)"
    R"({"trackMetadata":{"trackName":"Two","artists":[],"displayImageUri":"https://img.test/two.jpg"}})";

// A chart page host and a chart data host on the loopback, and the service
// pointed at them. The data host's address, with the slash after its port,
// is the domain that marks its charts: no page address contains it.
class ChartsTest : public ::testing::Test {
  protected:
    ChartsConfig config(std::chrono::milliseconds timeout = 2s) const {
        ChartsConfig c;
        // The trailing slash goes because paths that begin with a slash are appended to the host,
        // as the expected list in the first test does.
        c.chartPagesHost = pages.baseUrl().toString(QUrl::StripTrailingSlash);
        c.spotifyChartsHost = data.baseUrl().toString(QUrl::StripTrailingSlash);
        c.spotifyDomain = data.baseUrl().authority() + QLatin1Char('/');
        c.defaultChartIcon = kIcon;
        c.timeout = timeout;
        return c;
    }

    ChartURL chart(const QString& path) const { return {QStringLiteral("Test"), pages.url(path).toString(), {}}; }
    ChartURL spotifyChart() const {
        return {QStringLiteral("Spotify Top 50 Global"), data.url(QStringLiteral("/public/v0/charts")).toString(), {}};
    }

    // The failure text of a fetch that must fail.
    template <typename T>
    static QString failureOf(Task<T> task) {
        // Runs the task to its end and catches ChartsError alone: an exception of another type
        // leaves this helper and fails the test by itself.
        try {
            tunora::test::run(std::move(task));
        } catch (const ChartsError& e) {
            return e.message();
        }
        // ADD_FAILURE records the failure and goes on, which a function with a return value needs,
        // since the fatal macros return void. The caller then compares the empty text and reports
        // its own case as well.
        ADD_FAILURE() << "the fetch did not fail";
        return {};
    }

    // Two servers rather than one, so that page and data requests are routed and counted apart.
    // GoogleTest builds a new fixture for each test, so routes and requests do not carry over.
    FakeHttpServer pages;
    FakeHttpServer data;
};

TEST_F(ChartsTest, OffersTheSixteenChartsInTheirOrder) {
    const ChartsService service(config());
    const std::vector<ChartURL> charts = service.getAllBillboardCharts();
    const QString page = config().chartPagesHost;
    const std::vector<std::pair<const char*, QString>> expected{
        {"Spotify Top 50 Global", config().spotifyChartsHost + "/public/v0/charts"},
        {"Hot 100", page + "/charts/hot-100/"},
        {"Billboard 200", page + "/charts/billboard-200/"},
        {"Global 200", page + "/charts/billboard-global-200/"},
        {"Artist 100", page + "/charts/artist-100/"},
        {"Streaming Songs", page + "/charts/streaming-songs/"},
        {"Radio Songs", page + "/charts/radio-songs/"},
        {"Digital Sales", page + "/charts/digital-song-sales/"},
        {"Pop Songs", page + "/charts/pop-songs/"},
        {"Adult Contemporary", page + "/charts/adult-contemporary/"},
        {"Country Songs", page + "/charts/country-songs/"},
        {"Rock & Alternative", page + "/charts/rock-songs/"},
        {"R&B / Hip-Hop", page + "/charts/r-b-hip-hop-songs/"},
        {"Latin Songs", page + "/charts/latin-songs/"},
        {"Dance/Electronic", page + "/charts/dance-electronic-songs/"},
        {"Christian Songs", page + "/charts/christian-songs/"},
    };
    // Has to stop the test on a mismatch, as the loop below indexes both lists with the same
    // counter. The order matters beyond this test: the previews test picks charts by their
    // positions 0, 1 and 6.
    ASSERT_EQ(charts.size(), expected.size());
    for (std::size_t i = 0; i < charts.size(); ++i) {
        EXPECT_EQ(charts[i].title, QString::fromUtf8(expected[i].first));
        EXPECT_EQ(charts[i].url, expected[i].second);
        EXPECT_EQ(charts[i].imageUrl, nothing);
        EXPECT_EQ(service.isSpotifyChart(charts[i]), i == 0) << i;
    }
    // The build's own addresses keep that split too.
    const ChartsService built;
    const std::vector<ChartURL> builtCharts = built.getAllBillboardCharts();
    EXPECT_TRUE(built.isSpotifyChart(builtCharts[0]));
    for (std::size_t i = 1; i < builtCharts.size(); ++i) {
        EXPECT_FALSE(built.isSpotifyChart(builtCharts[i])) << i;
    }
    // Putting the list together, and asking which kind a chart is, must not send a request to the
    // page host.
    EXPECT_TRUE(pages.requests().empty());
}

TEST_F(ChartsTest, ReadsTheRowsOfAChartPageAndLeavesOutBrokenOnes) {
    pages.on("GET", QStringLiteral("/charts/hot-100/"), html(chartPage()));
    const ChartsService service(config());
    LogCapture log("Billboard");

    const ChartModel model = tunora::test::run(service.getBillboardChart(chart("/charts/hot-100/")));
    const std::vector<ChartItemModel> expected{
        {text("First & Song"), text("First Artist Featuring Another"),
         text("https://img.test/media/first-song-abc-180x180.jpg")},
        {text("Second Song"), text("Second Artist"), kIcon},
        {nothing, text("Third Artist"), text("https://img.test/media/third.png")},
        {text("Fourth Song"), text("Fourth Artist"), kIcon},
        {text("Sixth Song"), text("Sixth Artist"), text("https://img.test/media/sixth-180x180.jpg")},
    };
    EXPECT_EQ(model.items, expected);

    const QString url = chart("/charts/hot-100/").url;
    // The two kinds of broken row are told apart: one without a list and one with too few cells.
    // Each is skipped with its own line while the rows after it are still read, and the closing
    // total counts the kept items.
    EXPECT_EQ(log.messages(), (QStringList{QStringLiteral("Left out row 4 of %1: it has no chart list").arg(url),
                                           QStringLiteral("Left out row 6 of %1: it has 1 of its 4 cells").arg(url),
                                           QStringLiteral("Billboard Charts: 5 tracks")}));

    // Exactly one header of ours; Host is the client's.
    ASSERT_EQ(pages.requests().size(), 1u);
    const HttpHeaders& headers = pages.requests()[0].headers;
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers.value("User-Agent"), QByteArray(ChartsService::kUserAgent));
    EXPECT_TRUE(QByteArray(ChartsService::kUserAgent).endsWith("Safari/537.3"));
}

TEST(ChartRows, CellsAndCovers) {
    ChartsConfig config;
    config.defaultChartIcon = kIcon;
    const QString head =
        QStringLiteral(R"(<div class="o-chart-results-list-row-container"><ul class="o-chart-results-list-row">)");
    const QString tail = QStringLiteral("</ul></div>");
    // One row per case. A missing element gives nothing, while an element without text gives an
    // empty text: the second case has no c-label and expects nothing, the last has an empty one
    // and expects text("").
    struct Case {
        const char* name;
        const char* cells;
        ChartItemModel expected;
    };
    // The li elements count in document order at any depth; the second is the cover cell and the
    // fourth holds title and artist. In the first case the outer li is 1, the nested one with the
    // image 2, the empty one 3 and the one with the h3 4. A size is replaced by 180x180 if .jpg
    // right after it ends the address: c-344x344.jpg becomes c-180x180.jpg. The newline case
    // guards against a pattern whose $ also matches before a last line break.
    const Case cases[] = {
        {"nested items count among the cells",
         R"(<li><ul><li><img src="https://i.test/a-10x10.jpg"></li></ul></li><li></li>)"
         R"(<li><h3 class="c-title">Counted</h3><span class="c-label">Nested</span></li><li></li>)",
         {text("Counted"), text("Nested"), text("https://i.test/a-180x180.jpg")}},
        {"data-lazy-src wins over src",
         R"(<li></li><li><img src="https://i.test/b-50x50.jpg" data-lazy-src="https://i.test/c-344x344.jpg"></li>)"
         R"(<li></li><li><h3 class="c-title">T</h3></li>)",
         {text("T"), nothing, text("https://i.test/c-180x180.jpg")}},
        {"only the size right before .jpg at the end changes",
         R"(<li></li><li><img src="https://i.test/100x100/d.jpg?w=344x344.jpg&x"></li><li></li><li></li>)",
         {nothing, nothing, text("https://i.test/100x100/d.jpg?w=344x344.jpg&x")}},
        {"a final newline is not the end of the address",
         R"(<li></li><li><img src="https://i.test/g-344x344.jpg&#10;"></li><li></li><li></li>)",
         {nothing, nothing, text("https://i.test/g-344x344.jpg\n")}},
        {"a size ending without a hyphen",
         R"(<li></li><li><img src="https://i.test/e344x344.jpg"></li><li></li><li></li>)",
         {nothing, nothing, text("https://i.test/e180x180.jpg")}},
        {"an empty address",
         R"(<li></li><li><img src="" data-lazy-src=""></li><li></li><li></li>)",
         {nothing, nothing, kIcon}},
        {"an image outside the cover cell is not the cover",
         R"(<li><img src="https://i.test/f-9x9.jpg"></li><li></li><li></li><li></li>)",
         {nothing, nothing, kIcon}},
        {"the title's whole text, trimmed",
         R"(<li></li><li></li><li></li><li><h3 class="c-title">
              <a>Two</a> <b>Parts</b> </h3><span class="c-label"></span></li>)",
         {text("Two Parts"), text(""), kIcon}},
    };
    for (const Case& c : cases) {
        const ChartModel model = parseBillboardChart(head + QString::fromUtf8(c.cells) + tail, config, QString());
        ASSERT_EQ(model.items.size(), 1u) << c.name;
        EXPECT_EQ(model.items[0], c.expected) << c.name;
    }
    // Three cells: the row is left out.
    LogCapture log("Billboard");
    // Rows are numbered from 1, and the last argument is the name that the log line gives the
    // page. The capture starts after the loop, so it holds this line alone.
    EXPECT_TRUE(parseBillboardChart(head + "<li></li><li></li><li></li>" + tail, config, "p").items.empty());
    EXPECT_EQ(log.messages(), QStringList{"Left out row 1 of p: it has 3 of its 4 cells"});
}

TEST_F(ChartsTest, APageWithoutRowsIsAnEmptyChart) {
    pages.on("GET", QStringLiteral("/charts/hot-100/"), html("<html><body><p>Soon</p></body></html>"));
    // The temporary service lives until the end of the full expression, so it outlasts the run of
    // its own task.
    EXPECT_TRUE(tunora::test::run(ChartsService(config()).getBillboardChart(chart("/charts/hot-100/"))).items.empty());
}

TEST_F(ChartsTest, AFailedPageFailsWithItsCause) {
    // A good page under a 404: the status alone must make the fetch fail, before the content
    // counts.
    pages.on("GET", QStringLiteral("/missing/"), html(chartPage(), 404));
    pages.on("GET", QStringLiteral("/unreadable/"), html("</a=b/"));
    const ChartsService service(config());
    {
        LogCapture log("Billboard");
        EXPECT_EQ(failureOf(service.getBillboardChart(chart("/missing/"))),
                  QStringLiteral("Error: Failed to load page"));
        EXPECT_EQ(log.messages(), QStringList{"Error while getting data from:" + chart("/missing/").url});
    }
    EXPECT_EQ(failureOf(service.getBillboardChart(chart("/unreadable/"))),
              QStringLiteral("Error: The HTML reader made no document of the page"));

    // Nothing listens: the transfer failure's own text.
    ChartURL gone = chart("/charts/hot-100/");
    {
        // The address is taken while the server is up, and the server is gone at the closing
        // brace, so the later connection meets a port on which nothing listens.
        FakeHttpServer closed;
        gone.url = closed.url(QStringLiteral("/charts/hot-100/")).toString();
    }
    const QString message = failureOf(service.getBillboardChart(gone));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Error: HttpError(connection refused)"))) << message.toStdString();
}

TEST_F(ChartsTest, AStalledHostEndsInTheTimeOut) {
    pages.on("GET", QStringLiteral("/silent/"), {.delay = 60s});
    pages.on("GET", QStringLiteral("/headOnly/"), {.body = chartPage(), .stallAfter = 0});
    // A byte now and then: no transfer time-out would ever end this one.
    pages.on("GET", QStringLiteral("/trickle/"),
             {.handler = [](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                 HttpHeaders headers{{"Content-Type", "text/html"}};
                 const QByteArray space(" ");
                 co_await responder.start(200, std::move(headers));
                 for (;;) {
                     co_await responder.write(space);
                     co_await responder.delay(50ms);
                 }
             }});
    data.on("GET", QStringLiteral("/public/v0/charts"), {.delay = 60s});
    // The limit of 300 ms covers the fetch from start to end. The three routes stall at different
    // points: before the head, after the head, and never quite, with a byte every 50 ms.
    const ChartsService service(config(300ms));
    const QString timedOut =
        QStringLiteral("Error: HttpError(timed out): The chart from %1 did not arrive within 300 ms")
            .arg(pages.baseUrl().authority());
    for (const char* path : {"/silent/", "/headOnly/", "/trickle/"}) {
        EXPECT_EQ(failureOf(service.getBillboardChart(chart(QString::fromUtf8(path)))), timedOut) << path;
    }
    // Unlike a page chart, the data chart does not pass on the cause: its time-out gives the same
    // text as its other failures.
    EXPECT_EQ(failureOf(service.getSpotifyTop50Chart(spotifyChart())),
              QStringLiteral("Something went wrong while parsing the page"));
}

TEST_F(ChartsTest, ReadsTheSpotifyChart) {
    // The appended third entry has no track name, no image and an artist without a name. It stays
    // in the chart as an item with three absent fields, and its cover is not replaced by the
    // default icon.
    data.on("GET", QStringLiteral("/public/v0/charts"),
            jsonRoute(spotifyAnswer((QByteArray(kTwoEntries) + R"(,{"trackMetadata":{"artists":[{"id":"x"}]}})"))));
    LogCapture log("Spotify");
    const ChartModel model = tunora::test::run(ChartsService(config()).getSpotifyTop50Chart(spotifyChart()));
    const std::vector<ChartItemModel> expected{
        {text("One"), text("A1"), text("https://img.test/one.jpg")},
        {text("Two"), nothing, text("https://img.test/two.jpg")},
        {nothing, nothing, nothing},
    };
    EXPECT_EQ(model.items, expected);
    EXPECT_EQ(log.messages(), QStringList{"Spotify Charts: 3 tracks"});
    ASSERT_EQ(data.requests().size(), 1u);
    EXPECT_EQ(data.requests()[0].headers.size(), 1);  // Host alone
}

TEST_F(ChartsTest, AnySpotifyFailureHasOneText) {
    // The first case has a good body, so its status alone must fail it. An entry without
    // trackMetadata fails the whole chart, whereas fields missing inside trackMetadata just leave
    // gaps, as the test above shows.
    const std::pair<const char*, FakeRoute> cases[] = {
        {"bad status", {.status = 500, .body = spotifyAnswer(kTwoEntries)}},
        {"not JSON", jsonRoute("<html>")},
        {"no responses", jsonRoute(R"({"entries":[]})")},
        {"no response", jsonRoute(R"({"chartEntryViewResponses":[]})")},
        {"entries not a list", jsonRoute(R"({"chartEntryViewResponses":[{"entries":{}}]})")},
        {"entry without trackMetadata", jsonRoute(spotifyAnswer(R"({"chartEntryData":{}})"))},
        {"artists not a list", jsonRoute(spotifyAnswer(R"({"trackMetadata":{"artists":"A"}})"))},
    };
    LogCapture log("Spotify");
    for (const auto& [name, route] : cases) {
        data.on("GET", QStringLiteral("/public/v0/charts"), route);
        EXPECT_EQ(failureOf(ChartsService(config()).getSpotifyTop50Chart(spotifyChart())),
                  QStringLiteral("Something went wrong while parsing the page"))
            << name;
    }
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ChartsTest, PreviewsSurviveMixedFailures) {
    data.on("GET", QStringLiteral("/public/v0/charts"), jsonRoute(spotifyAnswer(kTwoEntries)));
    pages.on("GET", QStringLiteral("/charts/hot-100/"), html(chartPage()));
    pages.on("GET", QStringLiteral("/charts/billboard-200/"), html("", 404));
    pages.on("GET", QStringLiteral("/charts/billboard-global-200/"), {.delay = 60s});
    pages.on("GET", QStringLiteral("/charts/artist-100/"), html("<html><body></body></html>"));
    pages.on("GET", QStringLiteral("/charts/radio-songs/"),
             html(R"(<div class="o-chart-results-list-row-container"><ul class="o-chart-results-list-row">)"
                  R"(<li></li><li></li><li></li><li></li></ul></div>)"));
    // The rest answer 404.

    LogCapture log("default");
    // The slow chart ends after the service's 3 s, so the run is given 20 s to let it time out
    // inside the service and not in the test.
    const std::vector<ChartURL> charts = tunora::test::run(ChartsService(config(3s)).getChartsWithPreviews(), 20s);
    ASSERT_EQ(charts.size(), 16u);
    // A preview is the image of a chart's first item. Position 6, Radio Songs, has one row without
    // a cover and so gets the default icon; position 4, Artist 100, has no rows and stays without
    // an image.
    EXPECT_EQ(charts, [&] {
        std::vector<ChartURL> expected = ChartsService(config()).getAllBillboardCharts();
        expected[0].imageUrl = QStringLiteral("https://img.test/one.jpg");
        expected[1].imageUrl = QStringLiteral("https://img.test/media/first-song-abc-180x180.jpg");
        expected[6].imageUrl = kIcon;
        return expected;
    }());

    // Every chart was asked for once, the slow one included.
    EXPECT_EQ(pages.requests().size(), 15u);
    EXPECT_EQ(data.requests().size(), 1u);
    QStringList messages = log.messages();
    messages.sort();
    // Of 16 charts, four answer without failure: Spotify, Hot 100, Artist 100 and Radio Songs. The
    // other twelve log a line each: one registered 404, one time-out and ten pages without a
    // route.
    ASSERT_EQ(messages.size(), 12);
    EXPECT_TRUE(
        messages.contains(QStringLiteral("Error fetching preview for Billboard 200: Error: Failed to load page")));
    EXPECT_TRUE(
        messages.contains(QStringLiteral("Error fetching preview for Global 200: Error: HttpError(timed out): The "
                                         "chart from %1 did not arrive within 3000 ms")
                              .arg(pages.baseUrl().authority())));
}

TEST_F(ChartsTest, PreviewsWhenEveryChartFails) {
    data.on("GET", QStringLiteral("/public/v0/charts"), jsonRoute(spotifyAnswer("")));
    LogCapture log("default");
    const std::vector<ChartURL> charts = tunora::test::run(ChartsService(config()).getChartsWithPreviews());
    // An empty chart is no failure, but leaves no preview either.
    EXPECT_EQ(charts, ChartsService(config()).getAllBillboardCharts());
    // One line for each of the 15 page charts, which have no route here; the empty data chart adds
    // none.
    EXPECT_EQ(log.messages().size(), 15);
}

}  // namespace
}  // namespace tunora::devuduv
