// The home page's holder against loopback fakes of the music service's
// browse endpoint and of the chart hosts, through a real client and the real
// charts service: the charts shelf before the feed, filled in as its
// previews arrive, paging, refreshes, failures, the chips and the support
// dialog's flag and address.

#include "app/pages/home/home_cubit.h"
#include "app/views/item_list_model.h"
#include "app/views/value_variant.h"
#include "devuduv/charts/chart_value.h"
#include "fake_browse_service.h"
#include "fake_chart_hosts.h"
#include "larder/larder.h"
#include "page_services.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using test::run;
using test::runUntil;

// A member of tests/data/home/home.json, as the service sends it.
QByteArray homeFixture(const char* member) {
    // Parsed on the first call and kept for the whole run, so later calls only pick a member and
    // write it out again as bytes.
    static const Value all = parseJson(QByteArrayView(test::readFixture(test::testData(u"home/home.json"_s))));
    return writeJson(all[QString::fromUtf8(member)]);
}

services::ServiceAddresses addressesFor(const test::FakeChartHosts& charts) {
    services::ServiceAddresses addresses;
    addresses.charts = charts.config(std::chrono::seconds(2));
    addresses.supportPage = QUrl(u"https://support.test/tunora"_s);
    return addresses;
}

// The shelves shown: "title:count" each.
QStringList shelves(const SectionListModel& model) {
    // Goes through the model's roles, the way a view does, and reads each shelf's nested item
    // model for its row count. A shelf titled "Quick picks" with four items becomes "Quick
    // picks:4", so one list comparison checks order, titles and sizes together.
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        auto* items = qobject_cast<ItemListModel*>(model.data(index, SectionListModel::ItemsRole).value<QObject*>());
        out.append(model.data(index, SectionListModel::TitleRole).toString() + u':' +
                   QString::number(items->rowCount()));
    }
    return out;
}

// The members depend on their order: `registered` takes the client and the addresses from the two
// fakes above it, and `holder` comes last so that it is destroyed before anything it was built
// over. The test framework builds all members before it calls SetUp, so the holder is constructed
// while the store is not yet initialised and no box is open.
class HomeCubitTest : public testing::Test {
  protected:
    void SetUp() override {
        larder::Larder().init(dir.path());
        // Opened here because the support dialog's flag lives in this box; the tests read and
        // remove it through `settings`, while the holder reaches the same box by itself.
        settings = run(larder::Larder().openBox(u"SETTINGS"_s));
        // The three answers form a chain: the first page leads on to HOME2, that one to HOME3, and
        // the third ends the feed. A test that needs a failure or a held answer replaces a single
        // link by calling `answer` again for the same id.
        service.answer(u"FEmusic_home"_s, homeFixture("homeFirst"));
        service.answer(u"HOME2"_s, homeFixture("homeSecond"));
        service.answer(u"HOME3"_s, homeFixture("homeThird"));
    }
    // Runs before the members are destroyed, so the box is closed while its temporary folder still
    // exists.
    void TearDown() override { run(settings->close()); }

    test::TempDir dir;
    std::shared_ptr<larder::Box> settings;
    test::FakeBrowseService service;
    test::FakeChartHosts charts;
    test::PageServices registered{service.client(), addressesFor(charts)};
    HomeCubit holder;
};

TEST_F(HomeCubitTest, TheChartsShelfComesFirstWithACardPerChart) {
    // Has to be set before the fetch, since the fetch is what starts the preview requests. Only
    // this chart is refused, which gives the table below one card that falls back to the default
    // icon.
    charts.refuse(u"/charts/billboard-200/"_s);
    run(holder.fetch());
    ASSERT_EQ(holder.state(), PageCubit::State::Success) << holder.errorText().toStdString();
    // The previews fill the cards in as they come.
    ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 0; }));
    // The feed's two pages (asked together), after the charts.
    EXPECT_EQ(shelves(*holder.sections()),
              (QStringList{u"Browse Charts:16"_s, u"Quick picks:4"_s, u"Listen again:1"_s, u"Albums for you:2"_s}));
    // A single fetch asks for two feed pages. HOME3 is still to come, so the holder must report a
    // continuation although it has already followed one.
    EXPECT_EQ(service.asked(), (QStringList{u"FEmusic_home"_s, u"HOME2"_s}));
    EXPECT_TRUE(holder.hasContinuation());
    // The third title carries markup characters and must come through letter for letter, neither
    // stripped nor escaped.
    EXPECT_EQ(holder.chipTitles(), (QStringList{u"Relax"_s, u"Energise"_s, u"<b>Workout</b> & more"_s}));

    const List cards = holder.sections()->sections().at(0)[u"contents"_s].toList();
    const auto card = [&](int i) { return cards.at(i).toMap(); };
    // Exactly the card's keys, in this order.
    EXPECT_EQ(card(0).keys(),
              (QStringList{u"title"_s, u"subtitle"_s, u"thumbnails"_s, u"chartUrl"_s, u"aspectRatio"_s}));
    // `index` is the card's place in the charts shelf. The rows take the first card, an ordinary
    // one, the refused one and the last of the sixteen, so a shift in the order shows up as a
    // wrong title.
    struct Case {
        int index;
        QString title;
        QString image;
    };
    const Case cases[] = {
        {0, u"Spotify Top 50 Global"_s, charts.cover(0)},
        {1, u"Hot 100"_s, charts.cover(0)},
        // The refused chart keeps its card, with the default icon.
        {2, u"Billboard 200"_s, charts.defaultIcon()},
        {15, u"Christian Songs"_s, charts.cover(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(card(c.index).value(u"title"_s), Value(c.title));
        EXPECT_EQ(card(c.index).value(u"subtitle"_s), Value(u"Billboard Chart"_s));
        EXPECT_EQ(card(c.index).value(u"aspectRatio"_s), Value(1.0));
        const Value& thumbnail = card(c.index).value(u"thumbnails"_s)[0];
        EXPECT_EQ(thumbnail[u"url"_s], Value(c.image));
        EXPECT_EQ(thumbnail[u"width"_s], Value(500));
        EXPECT_EQ(thumbnail[u"height"_s], Value(500));
        // The card carries its chart as a plain value. Reading it back into a ChartURL with the
        // same title proves that the card leads to its own chart and not to a neighbour's.
        const std::optional<devuduv::ChartURL> chart = devuduv::chartUrlFromValue(card(c.index).value(u"chartUrl"_s));
        ASSERT_TRUE(chart.has_value());
        EXPECT_EQ(chart->title, c.title);
    }
}

// Paging is followed to its end first, then a refresh is set against a next page that is still on
// its way. Both parts end by comparing the shelves, since a stale page would show up as an extra
// shelf at the bottom.
TEST_F(HomeCubitTest, TheLastPageEndsPagingAndARefreshKeepsOnlyItsShelves) {
    run(holder.fetch());
    ASSERT_TRUE(holder.hasContinuation());
    // The first fetch already took HOME2, so this asks for HOME3, the last page, and its shelf is
    // appended after the others.
    run(holder.fetchNext());
    EXPECT_EQ(shelves(*holder.sections()).last(), u"From the community:2"_s);
    EXPECT_FALSE(holder.hasContinuation());
    // Nothing more is asked after the last page.
    run(holder.fetchNext());
    // Three requests after four possible steps: the second fetchNext found no continuation and
    // returned without asking.
    EXPECT_EQ(service.asked(), (QStringList{u"FEmusic_home"_s, u"HOME2"_s, u"HOME3"_s}));

    // A refresh while a next page is held: the late page is dropped.
    run(holder.refresh());
    // The last argument makes the fake hold its answer until `release` is called with the same id.
    service.answer(u"HOME3"_s, homeFixture("homeThird"), true);
    // Started without waiting for it, as its answer is held. The wait below makes sure that the
    // request has reached the service; without it the refresh could overtake the request and the
    // race would not be tested.
    holder.loadNext();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    run(holder.refresh());
    service.release(u"HOME3"_s);
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 0; }));
    // The condition is never true, so this just runs the event loop for 50 ms. It gives the
    // released page time to travel back to the holder; checking at once would pass even if the
    // late page were appended a moment later.
    test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    // The late page would have added "From the community:2" as a fifth shelf.
    EXPECT_EQ(shelves(*holder.sections()),
              (QStringList{u"Browse Charts:16"_s, u"Quick picks:4"_s, u"Listen again:1"_s, u"Albums for you:2"_s}));
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

TEST_F(HomeCubitTest, AFailureShowsItsTextAndARefreshFromItLoadsTheFeed) {
    // The request itself succeeds, but the section list has a header and no contents. The failure
    // therefore comes from reading the page, not from the network.
    service.answer(u"FEmusic_home"_s, R"({"contents":{"singleColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":)"
                                      R"({"content":{"sectionListRenderer":{"header":{}}}}}]}}})");
    run(holder.fetch());
    ASSERT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_FALSE(holder.errorText().isEmpty());
    // The charts shelf is not shown on its own: without a feed the list stays empty.
    EXPECT_EQ(holder.sections()->rowCount(), 0);

    // The error view's pull (and Retry): the feed is loaded again.
    service.answer(u"FEmusic_home"_s, homeFixture("homeFirst"));
    // Attached after the failed fetch, so it counts only what the refresh publishes. A Loading
    // state shown before the result would bring the count to two.
    QSignalSpy published(&holder, &PageCubit::published);
    run(holder.refresh());
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    EXPECT_EQ(shelves(*holder.sections()).first(), u"Browse Charts:16"_s);
    // No Loading in between: the error stayed until the feed replaced it.
    EXPECT_EQ(published.count(), 1);
}

// The feed with its chips in the opposite order.
QByteArray reversedChips() {
    Value feed = parseJson(QByteArrayView(homeFixture("homeFirst")));
    Value chips = feed[u"contents"_s][u"singleColumnBrowseResultsRenderer"_s][u"tabs"_s][0][u"tabRenderer"_s]
                      [u"content"_s][u"sectionListRenderer"_s][u"header"_s][u"chipCloudRenderer"_s][u"chips"_s];
    // The change relies on `list` sharing its elements with the chips inside `feed`: it is emptied
    // and refilled in place, and writing `feed` then gives the new order. The reversed copy has to
    // be complete before the clear, as the clear empties the source too.
    List list = chips.toList();
    List reversed;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        reversed.append(list.at(i));
    }
    list.clear();
    for (const Value& chip : reversed) {
        list.append(chip);
    }
    return writeJson(feed);
}

// A tap hands over the chip's map and not its position. After the refresh index 0 holds "Workout"
// while the row that was drawn says "Relax", so a lookup by index would open the wrong chip.
TEST_F(HomeCubitTest, AChipGoesToTheChipPageWithTheMapItShowed) {
    run(holder.fetch());
    // The chip as the row drew it, then a refresh that reorders the chips
    // before the tap arrives.
    const QVariantList drawn = holder.chipVariants();
    ASSERT_EQ(drawn.size(), 3);
    service.answer(u"FEmusic_home"_s, reversedChips());
    run(holder.refresh());
    ASSERT_EQ(holder.chipTitles(), (QStringList{u"<b>Workout</b> & more"_s, u"Energise"_s, u"Relax"_s}));
    // Each drawn entry is a wrapper with a "title" for the label and a "chip" holding the map to
    // hand back on a tap.
    const QVariant shown = drawn.at(0).toMap().value(u"chip"_s);
    EXPECT_EQ(drawn.at(0).toMap().value(u"title"_s).toString(), u"Relax"_s);
    holder.openChip(shown);
    EXPECT_EQ(Router::instance().location(), u"/chip"_s);
    // Two entries are expected: the page the router started on and the chip page pushed above it,
    // whose `extra` carries the chip.
    const QList<Router::Entry>& stack = Router::instance().entries(0);
    ASSERT_EQ(stack.size(), 2);
    const Value chip = fromVariant(stack.at(1).extra);
    EXPECT_EQ(chip[u"title"_s], Value(u"Relax"_s));
    EXPECT_EQ(chip[u"endpoint"_s], fromVariant(shown)[u"endpoint"_s]);
    // Anything but a chip opens nothing.
    for (const QVariant& other : {QVariant(), QVariant(1), QVariant(u"Relax"_s), toVariant(Map()), drawn.at(1)}) {
        // The last value, drawn.at(1), is the wrapper around a chip and not the chip inside it, so
        // it has to be refused like the empty map and the plain values.
        holder.openChip(other);
    }
    EXPECT_EQ(Router::instance().entries(0).size(), 2);
}

// Answers `page` once the test sets `letGo`. Its parameters are copies: the
// coroutine may outlive the handler that started it.
Task<> answerOnceLetGo(std::shared_ptr<bool> letGo, QByteArray page, HttpResponder& responder) {
    // Waits in steps of 10 ms. Each wait hands control back to the event loop, so the test goes on
    // running and can set the flag; a blocking loop would stop the test as well.
    while (!*letGo) {
        co_await responder.delay(std::chrono::milliseconds(10));
    }
    HttpHeaders headers;
    headers.add("Content-Type", "text/html; charset=UTF-8");
    co_await responder.send(200, std::move(headers), std::move(page));
}

TEST_F(HomeCubitTest, TheFeedShowsWhileAChartHostHoldsItsAnswerAndTheCardFillsInLater) {
    // The Hot 100's page answers only when the test lets it.
    auto letGo = std::make_shared<bool>(false);
    test::FakeRoute held;
    // The route is asked twice in this test, by the fetch and by the refresh. The captured page is
    // therefore passed on as a copy each time and stays whole for the second answer.
    held.handler = [letGo, page = charts.chartPage()](const HttpServerRequest&, HttpResponder& responder) {
        return answerOnceLetGo(letGo, page, responder);
    };
    charts.pages.on("GET", u"/charts/hot-100/"_s, std::move(held));
    // This would not return if the fetch waited for the previews, because one of them cannot
    // arrive before `letGo` is set.
    run(holder.fetch());
    ASSERT_EQ(holder.state(), PageCubit::State::Success) << holder.errorText().toStdString();
    EXPECT_EQ(shelves(*holder.sections()),
              (QStringList{u"Browse Charts:16"_s, u"Quick picks:4"_s, u"Listen again:1"_s, u"Albums for you:2"_s}));
    // Fifteen of the sixteen previews have settled at this point and only the held one is left, so
    // the neighbours can be checked too.
    ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 1; }));
    // Reads the image through the nested item model, which is what a view would draw; the stored
    // section is compared separately further down.
    const auto cardUrl = [&](int index) {
        auto* cards = qobject_cast<ItemListModel*>(
            holder.sections()->data(holder.sections()->index(0), SectionListModel::ItemsRole).value<QObject*>());
        return cards->data(cards->index(index), ItemListModel::ThumbnailRole).toString();
    };
    // Still held: the card shows the default icon, its neighbours their previews.
    EXPECT_EQ(cardUrl(1), charts.defaultIcon());
    EXPECT_EQ(cardUrl(2), charts.cover(0));

    // Watches the list of shelves from here on. A late preview must change its card in place,
    // since a reset would make a view build every shelf again.
    QSignalSpy resets(holder.sections(), &QAbstractItemModel::modelReset);
    *letGo = true;
    ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 0; }));
    EXPECT_EQ(cardUrl(1), charts.cover(0));
    EXPECT_EQ(resets.count(), 0);
    // The section's own data must hold the new image as well, not just the model, or the two would
    // disagree about the same card.
    EXPECT_EQ(holder.sections()->sections().at(0)[u"contents"_s][1][u"thumbnails"_s][0][u"url"_s],
              Value(charts.cover(0)));

    // A refresh while the host holds again: the card keeps the preview it
    // had until the new one comes.
    *letGo = false;
    // The flag is lowered before the refresh, so the handler holds the new request just as it held
    // the first one.
    run(holder.refresh());
    ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 1; }));
    EXPECT_EQ(cardUrl(1), charts.cover(0));
    *letGo = true;
    ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 0; }));
}

TEST_F(HomeCubitTest, APreviewThatIsNoWebAddressShowsTheDefaultIcon) {
    // The one holder goes through all the addresses. Each round changes only the image of the
    // first chart, and writeJson quotes it, so the answer stays well formed and the image address
    // alone decides the result.
    for (const QString& image : {u"file:///etc/passwd"_s, u"data:image/png;base64,iVBORw0KGgo="_s,
                                 u"javascript:alert(1)"_s, u"/relative/cover.jpg"_s, QString()}) {
        SCOPED_TRACE(image.toStdString());
        charts.answerTopFifty(R"({"chartEntryViewResponses":[{"entries":[{"trackMetadata":{"trackName":"A",)"
                              R"("artists":[{"name":"B"}],"displayImageUri":)" +
                              writeJson(Value(image)) + "}}]}]}");
        run(holder.fetch());
        ASSERT_TRUE(runUntil([&] { return holder.chartPreviewsPending() == 0; }));
        // Section 0 is the charts shelf and item 0 in it the Top 50. The card itself has to stay,
        // with its title, and only its picture falls back.
        const Value& card = holder.sections()->sections().at(0)[u"contents"_s][0];
        EXPECT_EQ(card[u"title"_s], Value(u"Spotify Top 50 Global"_s));
        EXPECT_EQ(card[u"thumbnails"_s][0][u"url"_s], Value(charts.defaultIcon()));
    }
}

TEST_F(HomeCubitTest, AFeedWithoutShelvesIsAFailureThatSaysSo) {
    // Each kind of failed answer must end the same way: the fixed text, no shelves and the Error
    // state. The holder is reused between rounds, so a failure also has to leave it able to fetch
    // again.
    for (const test::FailedAnswer& failed : test::kFailedAnswers) {
        SCOPED_TRACE(failed.name);
        service.answer(u"FEmusic_home"_s, failed);
        run(holder.fetch());
        EXPECT_EQ(holder.state(), PageCubit::State::Error);
        EXPECT_EQ(holder.errorText(), u"The home feed could not be loaded."_s);
        EXPECT_EQ(holder.sections()->rowCount(), 0);
    }
    // Retry loads it once it answers.
    service.answer(u"FEmusic_home"_s, homeFixture("homeFirst"));
    run(holder.fetch());
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
}

TEST_F(HomeCubitTest, TheSupportDialogIsAskedForOnceAndItsFlagIsStoredFirst) {
    bool storedBeforeAsked = false;
    // Looks at the flag while the signal is being delivered. After checkFirstLaunch has returned
    // the flag is stored in either order, so a check made then could not tell which came first.
    QObject::connect(&holder, &HomeCubit::supportDialogWanted,
                     [&] { storedBeforeAsked = settings->get(u"has_seen_support_dialog"_s) == Value(true); });
    QSignalSpy wanted(&holder, &HomeCubit::supportDialogWanted);
    run(holder.checkFirstLaunch());
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_TRUE(storedBeforeAsked);

    // A later visit of the page, and a later start.
    run(holder.checkFirstLaunch());
    // A second holder stands for a later start: it shares the box but none of the first holder's
    // state, so only the stored flag can keep it quiet.
    HomeCubit later;
    QSignalSpy laterWanted(&later, &HomeCubit::supportDialogWanted);
    run(later.checkFirstLaunch());
    EXPECT_EQ(wanted.count(), 1);
    EXPECT_EQ(laterWanted.count(), 0);

    // With the flag removed it is asked for again.
    run(settings->remove(u"has_seen_support_dialog"_s));
    // The same holder asks now although its last check stayed silent, which shows that the box is
    // read again on each check.
    run(later.checkFirstLaunch());
    EXPECT_EQ(laterWanted.count(), 1);
}

TEST_F(HomeCubitTest, SupportOpensOnlyAWebAddress) {
    // `opened` is what openSupportPage returns and `handedToTheDesktop` counts the addresses
    // passed on. They differ in the second row, where the desktop gets a web address but declines
    // it: one handed over, result false. The last two rows would be taken by the desktop, yet must
    // not reach it.
    struct Case {
        QString address;
        bool desktopTakesIt;
        bool opened;
        int handedToTheDesktop;
    };
    const Case cases[] = {
        {u"https://support.test/tunora"_s, true, true, 1},
        {u"https://support.test/tunora"_s, false, false, 1},
        {QString(), true, false, 0},
        {u"file:///etc/passwd"_s, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        // Changed after the holder was built, so the address has to be read when the page is
        // opened and not kept from construction.
        registered.addresses->supportPage = QUrl(c.address);
        registered.urls->answer = c.desktopTakesIt;
        // Emptied for each row, so the count belongs to this row alone.
        registered.urls->opened.clear();
        EXPECT_EQ(holder.openSupportPage(), c.opened);
        EXPECT_EQ(registered.urls->opened.size(), c.handedToTheDesktop);
    }
}

// The page is closed while its first answer is still held, and the answer is let go only
// afterwards. Neither a signal nor a shelf may come of it.
TEST_F(HomeCubitTest, NothingPublishesAfterThePageHasGone) {
    service.answer(u"FEmusic_home"_s, homeFixture("homeFirst"), true);
    QSignalSpy published(&holder, &PageCubit::published);
    holder.load();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    // Taken once the request is out, so whatever loading itself publishes is already counted and
    // only later signals can raise the number.
    const int before = published.count();
    holder.close();
    service.release(u"FEmusic_home"_s);
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 0; }));
    // Runs the event loop for 100 ms so that the released answer has the time to do harm before
    // the count is compared.
    test::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(published.count(), before);
    EXPECT_EQ(holder.sections()->rowCount(), 0);
}

}  // namespace
}  // namespace tunora::app
