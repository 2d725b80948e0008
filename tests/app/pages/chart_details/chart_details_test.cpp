// The chart details page's loader against loopback chart hosts through the
// real charts service, and the chart rows' taps against fake actions.

#include "app/pages/chart_details/chart_details_cubit.h"
#include "app/views/item_list_model.h"
#include "app/views/value_variant.h"
#include "devuduv/charts/chart_value.h"
#include "fake_actions.h"
#include "fake_browse_service.h"
#include "fake_chart_hosts.h"
#include "page_services.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using test::run;
using test::runUntil;

// Follows a chart from the home feed to its page, and then a tap on one of its rows. A chart is
// turned into a map and a variant, handed to a ChartDetailsCubit by setExtra, and read by fetch
// from loopback hosts whose addresses the fixture registers with the services. What comes back
// becomes rows, an empty page or an error text. The row tests leave the loader out: they build an
// ItemListModel from chartRow maps and tap it against fake actions, one of which holds its search
// answers back.
TEST(ChartValue, AChartCrossesAsAMapAndBack) {
    const devuduv::ChartURL plain{u"Hot 100"_s, u"https://charts.test/charts/hot-100/"_s, std::nullopt};
    // The second chart fills the optional image and has a line break in its title. The conversion
    // must keep both unchanged; making the title one line is left to the page's loader.
    const devuduv::ChartURL preview{u"Top\n50"_s, u"https://data.test/top"_s, u"https://img.test/a.jpg"_s};
    for (const devuduv::ChartURL& chart : {plain, preview}) {
        EXPECT_EQ(devuduv::chartUrlFromValue(devuduv::chartUrlToValue(chart)), chart);
        // Through QML and back, as a route's extra.
        EXPECT_EQ(devuduv::chartUrlFromValue(fromVariant(toVariant(devuduv::chartUrlToValue(chart)))), chart);
    }
    // A missing image reads as null, not as an empty text.
    EXPECT_EQ(devuduv::chartUrlToValue(plain)[u"imageUrl"_s], Value());
    // What names no chart.
    for (const Value& value : {Value(), Value(u"https://charts.test/"_s), Value(Map{{u"title"_s, u"No address"_s}}),
                               Value(Map{{u"url"_s, 5}})}) {
        // A chart needs a textual address. Null, a bare text, a map without url and a map whose
        // url is the number 5 each give an empty optional instead of a chart with a blank address.
        EXPECT_FALSE(devuduv::chartUrlFromValue(value).has_value()) << writeJson(value).toStdString();
    }
}

TEST(ChartRow, HoldsExactlyTheRowsKeys) {
    const Map row = chartRow({u"Song"_s, u"Artist"_s, u"https://img.test/s.jpg"_s});
    // Comparing lists makes the order of the keys count as well as their names.
    EXPECT_EQ(row.keys(), (QStringList{u"title"_s, u"subtitle"_s, u"thumbnails"_s, u"isChart"_s}));
    // The single image address becomes a list of one thumbnail, 500 by 500. The thumbnails key
    // stays even for an entry without an image, as the last check shows.
    EXPECT_EQ(row.value(u"thumbnails"_s),
              Value(List{Map{{u"url"_s, u"https://img.test/s.jpg"_s}, {u"width"_s, 500}, {u"height"_s, 500}}}));
    EXPECT_EQ(row.value(u"isChart"_s), Value(true));
    // An entry without a title or artist has neither key.
    EXPECT_EQ(chartRow({std::nullopt, std::nullopt, std::nullopt}).keys(),
              (QStringList{u"thumbnails"_s, u"isChart"_s}));
}

TEST(ChartFailure, SaysErrorOnce) {
    // The prefix is added only where the text does not start with it yet, so this text comes back
    // as it went in.
    EXPECT_EQ(chartFailureText(u"Error: Failed to load page"_s), u"Error: Failed to load page"_s);
    EXPECT_EQ(chartFailureText(u"Something went wrong while parsing the page"_s),
              u"Error: Something went wrong while parsing the page"_s);
}

// Members are destroyed in reverse order: the loader goes first, then the registered services, and
// last the fake hosts whose addresses those services hold.
class ChartDetailsTest : public testing::Test {
  protected:
    ChartDetailsTest() {
        services::ServiceAddresses addresses;
        addresses.charts = charts.config(std::chrono::seconds(2));
        registered = std::make_unique<test::PageServices>(music.client(), addresses);
    }
    // Chart `index` of the sixteen, as the home feed's card hands it on.
    QVariant chart(int index) const {
        // This service is used only to list the charts; the loader reads through the registered
        // one. Tests clear the request logs before calling chart() and then expect exact counts,
        // so listing must not send a request to either host.
        const devuduv::ChartsService service(charts.config());
        return toVariant(devuduv::chartUrlToValue(service.getAllBillboardCharts().at(std::size_t(index))));
    }
    // Each row becomes one "title/subtitle" text, so that a single list comparison checks the
    // number of rows, their order and both roles.
    static QStringList titles(const ItemListModel& rows) {
        QStringList out;
        for (int row = 0; row < rows.rowCount(); ++row) {
            out.append(rows.data(rows.index(row), ItemListModel::TitleRole).toString() + u'/' +
                       rows.data(rows.index(row), ItemListModel::SubtitleRole).toString());
        }
        return out;
    }

    // The markup in the second title has to reach the row as plain text, unchanged.
    test::FakeChartHosts charts{{{u"First"_s, u"One"_s}, {u"Second <i>"_s, u"Two"_s}}};
    test::FakeBrowseService music;
    std::unique_ptr<test::PageServices> registered;
    ChartDetailsCubit loader;
};

TEST_F(ChartDetailsTest, EachChartIsReadByItsOwnReaderOnce) {
    struct Case {
        int chart;
        QString title;
        std::size_t dataRequests;
        std::size_t pageRequests;
    };
    // Chart 0 is read from the data host, the other two from the page host. Index 15 is the last
    // of the sixteen.
    const Case cases[] = {
        {0, u"Spotify Top 50 Global"_s, 1, 0},
        {1, u"Hot 100"_s, 0, 1},
        {15, u"Christian Songs"_s, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The cases share both hosts, so the logs are emptied to make the counts below belong to
        // one chart.
        charts.data.clearRequests();
        charts.pages.clearRequests();
        ChartDetailsCubit one;
        one.setExtra(chart(c.chart));
        EXPECT_EQ(one.title(), c.title);
        run(one.fetch());
        // After a success a second fetch must not read again: chart 1 still shows one page
        // request, not two.
        run(one.fetch());
        ASSERT_EQ(one.state(), PageCubit::State::Success) << one.errorText().toStdString();
        EXPECT_EQ(titles(*one.rows()), (QStringList{u"First/One"_s, u"Second <i>/Two"_s}));
        EXPECT_EQ(charts.data.requests().size(), c.dataRequests);
        EXPECT_EQ(charts.pages.requests().size(), c.pageRequests);
    }
}

TEST_F(ChartDetailsTest, NoEntriesOrNoChartIsNoData) {
    // The page loads but holds no entries. That counts as empty and not as a failure, so there is
    // no failure text.
    charts.answerPage(u"/charts/hot-100/"_s, "<html><body></body></html>");
    loader.setExtra(chart(1));
    run(loader.fetch());
    EXPECT_TRUE(loader.empty());
    EXPECT_TRUE(loader.failureText().isEmpty());

    ChartDetailsCubit none;
    none.setExtra(QVariant());
    run(none.fetch());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.title(), QString());
    // The one request comes from the first loader; a holder without a chart asks the hosts
    // nothing.
    EXPECT_EQ(charts.pages.requests().size(), 1u);
}

TEST_F(ChartDetailsTest, AFailureReadsErrorOnceAndTheTitleIsOneLine) {
    charts.refuse(u"/charts/hot-100/"_s);
    // This answer arrives but holds no entries to parse, while the refused page fails on loading.
    // The two cases below thus reach the error state by different ways.
    charts.answerTopFifty("{}");
    struct Case {
        int chart;
        QString text;
    };
    const Case cases[] = {
        {1, u"Error: Failed to load page"_s},
        {0, u"Error: Something went wrong while parsing the page"_s},
    };
    for (const Case& c : cases) {
        ChartDetailsCubit one;
        one.setExtra(chart(c.chart));
        run(one.fetch());
        ASSERT_EQ(one.state(), PageCubit::State::Error);
        EXPECT_TRUE(one.failureText().startsWith(c.text)) << one.failureText().toStdString();
        // One text may already carry the prefix and the other may not; either way the page must
        // show it once.
        EXPECT_EQ(one.failureText().count(u"Error: "_s), 1);
    }

    ChartDetailsCubit lines;
    // Each line break becomes one space, also the two-character one before "Global".
    lines.setExtra(toVariant(devuduv::chartUrlToValue({u"Top\n50\r\nGlobal"_s, u"https://x.test/"_s, {}})));
    EXPECT_EQ(lines.title(), u"Top 50 Global"_s);
}

TEST_F(ChartDetailsTest, RetryAfterAFailureReadsTheChartAgain) {
    charts.refuse(u"/charts/hot-100/"_s, 500);
    loader.setExtra(chart(1));
    run(loader.fetch());
    ASSERT_EQ(loader.state(), PageCubit::State::Error);

    // The chart page answers again: Retry shows the loading state, then the rows.
    charts.answerPage(u"/charts/hot-100/"_s, charts.chartPage());
    std::vector<PageCubit::State> states;
    // Connected only after the failed fetch, so the list holds just the states of the retry.
    QObject::connect(&loader, &PageCubit::published, [&] { states.push_back(loader.state()); });
    run(loader.fetchAgain());
    EXPECT_EQ(states, (std::vector<PageCubit::State>{PageCubit::State::Loading, PageCubit::State::Success}));
    EXPECT_EQ(titles(*loader.rows()), (QStringList{u"First/One"_s, u"Second <i>/Two"_s}));

    // Only a failure is retried.
    run(loader.fetchAgain());
    run(loader.fetch());
    // Neither call published anything after the success, so the count is still the two states of
    // the retry.
    EXPECT_EQ(states.size(), 2u);
}

// ---- Chart rows ---------------------------------------------------------------

// Search answers that wait until the test lets them go, in any order.
class HeldSearches : public FakeActions {
  public:
    Task<Map> searchSongs(QString query) override {
        queries.append(query);
        // Polls until the test has added this exact query to `released`. The wait suspends the
        // coroutine, so the event loop keeps running and other searches can finish first.
        while (!released.contains(query)) {
            co_await delay(std::chrono::milliseconds(2));
        }
        // The query doubles as the video id, which lets the test tell from a played song which
        // search it came from.
        co_return Map{{u"sections"_s, List{Map{{u"contents"_s, List{Map{{u"videoId"_s, query}}}}}}}};
    }
    QStringList released;
};

TEST(ChartRows, OnlyTheNewestTapPlays) {
    HeldSearches actions;
    ItemListModel rows(List{chartRow({u"Older"_s, u"A"_s, {}}), chartRow({u"Newer"_s, u"B"_s, {}})});
    rows.tap(0);
    rows.tap(1);
    // No event loop has run since the taps, so the search must start within tap() itself. The
    // query is title, space, artist.
    ASSERT_EQ(actions.queries, (QStringList{u"Older A"_s, u"Newer B"_s}));
    // The newer search answers first, the older one after it.
    actions.released.append(u"Newer B"_s);
    ASSERT_TRUE(runUntil([&] { return !actions.played.empty(); }));
    actions.released.append(u"Older A"_s);
    // The condition is never true, so this waits the full 50 ms. That leaves the older search,
    // which polls every 2 ms, ample time to answer and wrongly play.
    test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(actions.played.size(), 1u);
    EXPECT_EQ(actions.played.front().value(u"videoId"_s), Value(u"Newer B"_s));
}

TEST(ChartRows, ARowWithoutTitleSearchesNothing) {
    FakeActions actions;
    // A title of blanks alone counts as no title; the artist is not enough to search by.
    ItemListModel rows(List{chartRow({std::nullopt, u"Artist"_s, {}}), chartRow({u"  "_s, u"Artist"_s, {}})});
    rows.tap(0);
    rows.tap(1);
    test::runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(actions.queries.isEmpty());
    EXPECT_TRUE(actions.played.empty());
    // One message for each of the two taps.
    EXPECT_EQ(actions.messages, (QStringList{u"Song not found"_s, u"Song not found"_s}));
}

}  // namespace
}  // namespace tunora::app
