// The Home tab through the real window against loopback fakes of the music
// service and of the sixteen charts (one answering 404, one stalling): a
// first start's support dialog, the failure view taking a pull, the charts
// shelf first with the failed charts on the default icon, the feed's
// shelves, paging at the very end, a refresh over a held next page, the
// wheel's pull (never two notches), a chip's page and its request, a
// chart's page and a row that plays; then the feed's shelves while a chart
// host stalls, a refused feed and a refused chart with their Retry.
// Screenshots at 1280, 700 and 420 wide, light and dark, and in Urdu are
// written into TUNORA_E2E_SCREENSHOTS.

#include "app/registry/service_locator.h"
#include "app/router/router.h"
#include "e2e_kit.h"
#include "fake_browse_service.h"
#include "fake_chart_hosts.h"
#include "generated/l10n/accessor_base.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/addresses/service_addresses.h"
#include "services/settings/settings_manager.h"
#include "support/fixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <initializer_list>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The address the first thumbnail under `item` shows.
QString thumbnailUrl(QQuickItem* item) {
    if (item->metaObject()->indexOfProperty("requestWidth") >= 0) {
        return item->property("url").toString();
    }
    for (QQuickItem* child : item->childItems()) {
        const QString url = thumbnailUrl(child);
        if (!url.isEmpty()) {
            return url;
        }
    }
    return {};
}

QQuickItem* itemAt(QQuickItem* view, int index) {
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// A drag from the item's top down by `distance`, as a finger or the mouse
// pulls.
void pullDown(QQuickWindow* window, QQuickItem* view, int distance) {
    const QPoint start = view->mapToScene(QPointF(view->width() / 2, 40)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int y = 0; y <= distance; y += 10) {
        QTest::mouseMove(window, start + QPoint(0, y), 10);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, distance), 20);
}

class HomeEndToEnd : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        music_.server.onPrefix("POST", u"/youtubei/v1/browse"_s, browse.route());
        charts.refuse(u"/charts/billboard-200/"_s);
        charts.stall(u"/charts/billboard-global-200/"_s);
        // The build's default chart icon, moved onto the pages' host.
        charts.pages.onPrefix("GET", u"/wp-content/"_s, FakeMusicService::artwork());
    }
    void TearDown() override {
        browse.releaseAll();
        EndToEnd::TearDown();
    }
    // A first start: nothing seeded in the settings.
    QQuickWindow* startFresh(app::ProgramHandle& program) {
        app::StartupOptions o = options();
        o.dataFolder = home_.file(u"fresh"_s);
        o.chartsHost = charts.data.baseUrl().toString(QUrl::StripTrailingSlash);
        o.chartPagesHost = charts.pages.baseUrl().toString(QUrl::StripTrailingSlash);
        return startShown(program, std::move(o));
    }
    // A later start (the support dialog was seen), the charts on their fakes.
    QQuickWindow* startLater(app::ProgramHandle& program) {
        app::StartupOptions o = options();
        o.chartsHost = charts.data.baseUrl().toString(QUrl::StripTrailingSlash);
        o.chartPagesHost = charts.pages.baseUrl().toString(QUrl::StripTrailingSlash);
        QQuickWindow* window = startShown(program, std::move(o));
        // The routes outlive a program in the process: the Home tab at its
        // root, whatever an earlier case left pushed.
        if (app::Router::instance().entries(0).size() > 1) {
            app::Router::instance().go(u"/"_s);
        }
        return window;
    }
    void answerTheFeed() {
        browse.answer(u"FEmusic_home"_s, fixture("homeFirst"));
        browse.answer(u"HOME2"_s, fixture("homeSecond"));
        browse.answer(u"HOME3"_s, fixture("homeThird"));
    }
    // The window at 1280 and 420, light and dark, under `name`.
    void shootWidths(QQuickWindow* window, const QString& name) {
        for (const bool dark : {false, true}) {
            setDark(dark);
            for (const int width : {1280, 420}) {
                window->resize(width, 800);
                screenshot(window, u"e2e-%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width));
            }
        }
        setDark(false);
        window->resize(1280, 800);
        test::runUntil([] { return false; }, 300ms);
    }
    // Presses the Retry named `retry` once it shows; the item named `shown`
    // comes, and those named `gone` go.
    void retryLoads(QQuickWindow* window, const QString& retry, const QString& shown,
                    std::initializer_list<QString> gone) {
        QQuickItem* root = window->contentItem();
        QQuickItem* button = findItem(root, retry);
        ASSERT_NE(button, nullptr) << retry.toStdString();
        click(window, button);
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, shown) != nullptr; }, 30s))
            << "Retry loaded no " << shown.toStdString();
        for (const QString& name : gone) {
            EXPECT_EQ(findItem(root, name), nullptr) << name.toStdString();
        }
    }
    QByteArray fixture(const char* member) const { return homeFixture(member, music_.server.baseUrl()); }
    int asked(const QString& key) const { return int(browse.asked().count(key)); }
    static void setDark(bool dark) {
        test::run(app::sl().get<services::SettingsManager>().setSettings(Map{{u"THEME_MODE"_s, dark ? 2 : 1}}));
    }

    test::BrowseAnswers browse;
    test::FakeChartHosts charts{{{kTitle, u"Loopback Artist"_s}, {u"Second Entry"_s, u"Other Artist"_s}}};
};

TEST_F(HomeEndToEnd, TheHomeTabAsAUserWalksIt) {
    // The first answer cannot be read: the failure view shows it.
    browse.answer(u"FEmusic_home"_s, R"({"contents":{"singleColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":)"
                                     R"({"content":{"sectionListRenderer":{"header":{}}}}}]}}})");
    app::ProgramHandle program;
    QQuickWindow* window = startFresh(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();

    // ---- The support dialog of the first start, its flag stored first.
    QQuickItem* later = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (later = findItem(root, u"supportLater"_s)) != nullptr; }, 20s))
        << "no support dialog on the first start";
    EXPECT_EQ(larder::Larder().box(u"SETTINGS"_s)->get(u"has_seen_support_dialog"_s), Value(true));
    screenshot(window, u"e2e-home-support-dialog"_s);
    click(window, later);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"supportDialog"_s) == nullptr; }, 5s));

    // ---- The failure view takes a pull; the feed loads.
    QQuickItem* errorView = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (errorView = findItem(root, u"homeErrorView"_s)) != nullptr; }, 30s));
    EXPECT_NE(findItem(root, u"homeRetry"_s), nullptr);
    screenshot(window, u"e2e-home-error-1280"_s);
    browse.answer(u"FEmusic_home"_s, fixture("homeFirst"));
    browse.answer(u"HOME2"_s, fixture("homeSecond"));
    browse.answer(u"HOME3"_s, fixture("homeThird"), true);
    const int before = asked(u"FEmusic_home"_s);
    pullDown(window, errorView, 160);
    ASSERT_TRUE(test::runUntil([&] { return asked(u"FEmusic_home"_s) == before + 1; }, 5s)) << "the pull asked nothing";
    EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"pullRing"_s) != nullptr; }, 5s))
        << "no ring while the refresh runs";

    // ---- The charts shelf first (after the charts' deadline), the feed below.
    QQuickItem* feed = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (feed = findItem(root, u"homeFeed"_s)) != nullptr; }, 30s));
    EXPECT_EQ(findItem(root, u"pullRing"_s), nullptr) << "the ring stays after the refresh";
    QQuickItem* cards = findItem(root, u"cardRow"_s);
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->property("count").toInt(), 16);
    QQuickItem* firstShelf = itemAt(feed, 0);
    ASSERT_NE(firstShelf, nullptr);
    EXPECT_TRUE(firstShelf->isAncestorOf(cards)) << "the charts are not the first shelf";
    for (int index : {2, 3}) {  // refused, stalled
        QMetaObject::invokeMethod(cards, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
        QQuickItem* card = itemAt(cards, index);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(thumbnailUrl(card), app::sl().get<services::ServiceAddresses>().charts.defaultChartIcon) << index;
    }
    QMetaObject::invokeMethod(cards, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
    EXPECT_EQ(thumbnailUrl(itemAt(cards, 1)), charts.cover(0));
    EXPECT_NE(findItem(root, u"homeChip"_s), nullptr);
    screenshot(window, u"e2e-home-light-1280"_s);

    // ---- Scrolled to the end: exactly one continuation, held; a refresh
    // meanwhile keeps only the refreshed shelves.
    for (int turn = 0; turn < 200 && asked(u"HOME3"_s) == 0; ++turn) {
        turnWheel(window, feed, -120);
        QTest::qWait(5);
    }
    ASSERT_EQ(asked(u"HOME3"_s), 1) << "the end of the feed asked for no next page";
    EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"homeLoadingMore"_s) != nullptr; }, 5s));
    for (int turn = 0; turn < 20; ++turn) {
        turnWheel(window, feed, -120);
    }
    test::runUntil([] { return false; }, 200ms);
    EXPECT_EQ(asked(u"HOME3"_s), 1) << "a second next page while one loads";
    QMetaObject::invokeMethod(feed, "positionViewAtBeginning");
    const int refreshes = asked(u"FEmusic_home"_s);
    const int secondPages = asked(u"HOME2"_s);
    pullDown(window, feed, 160);
    ASSERT_TRUE(test::runUntil([&] { return asked(u"FEmusic_home"_s) == refreshes + 1; }, 5s));
    ASSERT_TRUE(test::runUntil([&] { return asked(u"HOME2"_s) == secondPages + 1; }, 30s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"pullRing"_s) == nullptr; }, 30s));
    browse.release(u"HOME3"_s);
    test::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(feed->property("count").toInt(), 4) << "the held page joined the refreshed shelves";

    // The next page shows once asked again.
    browse.answer(u"HOME3"_s, fixture("homeThird"));
    for (int turn = 0; turn < 200 && asked(u"HOME3"_s) < 2; ++turn) {
        turnWheel(window, feed, -120);
        QTest::qWait(5);
    }
    EXPECT_EQ(asked(u"HOME3"_s), 2);
    EXPECT_TRUE(test::runUntil([&] { return feed->property("count").toInt() == 5; }, 5s));
    QMetaObject::invokeMethod(feed, "positionViewAtEnd");
    screenshot(window, u"e2e-home-page-two-1280"_s);

    // ---- Two notches of the wheel at the top reload nothing; a deliberate
    // pull, held to its end, by the wheel or a touchpad, refreshes once.
    QMetaObject::invokeMethod(feed, "positionViewAtBeginning");
    test::runUntil([] { return false; }, 600ms);
    const int wheelBefore = asked(u"FEmusic_home"_s);
    turnWheel(window, feed, 60);
    turnWheel(window, feed, 60);
    test::runUntil([] { return false; }, 800ms);
    EXPECT_EQ(asked(u"FEmusic_home"_s), wheelBefore) << "two notches of overscroll reloaded the feed";
    EXPECT_EQ(findItem(root, u"pullRing"_s), nullptr);
    EXPECT_NE(findItem(root, u"homeFeed"_s), nullptr);
    for (int turn = 0; turn < 6; ++turn) {
        turnWheel(window, feed, 60);
    }
    EXPECT_TRUE(test::runUntil([&] { return asked(u"FEmusic_home"_s) == wheelBefore + 1; }, 5s))
        << "a deliberate pull of the wheel at the top asked nothing";
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"pullRing"_s) == nullptr; }, 30s));
    EXPECT_NE(findItem(root, u"homeFeed"_s), nullptr);
    test::runUntil([] { return false; }, 600ms);
    for (int turn = 0; turn < 30; ++turn) {
        turnWheel(window, feed, 12, true);
    }
    EXPECT_TRUE(test::runUntil([&] { return asked(u"FEmusic_home"_s) == wheelBefore + 2; }, 5s))
        << "a touchpad's pull at the top asked nothing";
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"pullRing"_s) == nullptr; }, 30s));
    test::runUntil([] { return false; }, 600ms);
    EXPECT_EQ(asked(u"FEmusic_home"_s), wheelBefore + 2) << "one pull asked more than once";

    // ---- Screenshots: widths, themes, Urdu.
    for (const bool dark : {false, true}) {
        setDark(dark);
        for (const int width : {1280, 700, 420}) {
            window->resize(width, 800);
            screenshot(window, u"e2e-home-%1-%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width));
        }
    }
    setDark(false);
    l10n::applyInterfaceLanguage(u"ur"_s);
    window->resize(1280, 800);
    // The theme's colours change over a short animation.
    test::runUntil([] { return false; }, 1s);
    screenshot(window, u"e2e-home-urdu-1280"_s);
    l10n::applyInterfaceLanguage(u"en"_s);

    // ---- A chip: its page, its request exactly the endpoint and the context.
    browse.answer(u"FEmusic_moods_and_genres_category"_s, fixture("chipFirst"));
    browse.answer(u"CHIP2"_s, fixture("chipSecond"));
    browse.answer(u"CHIP3"_s, fixture("chipThird"));
    music_.server.clearRequests();
    QQuickItem* chip = findItem(root, u"homeChip"_s);
    ASSERT_NE(chip, nullptr);
    click(window, chip);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"chipFeed"_s) != nullptr; }, 10s)) << "no chip page";
    const auto chipRequests = music_.server.requestsTo(u"/youtubei/v1/browse"_s);
    ASSERT_FALSE(chipRequests.empty());
    Map body = parseJson(QByteArrayView(chipRequests.front().body)).toMap();
    EXPECT_TRUE(body.value(u"context"_s).isMap());
    body.remove(u"context"_s);
    EXPECT_EQ(Value(body), Value(Map{{u"browseId"_s, u"FEmusic_moods_and_genres_category"_s},
                                     {u"params"_s, u"ggMPOg1uX1JPR3ZsR2pt"_s}}));
    screenshot(window, u"e2e-chip-1280"_s);
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"chipPage"_s) == nullptr; }, 5s));

    // ---- A chart: its page, and a row that plays.
    ASSERT_TRUE(test::runUntil([&] { return (cards = findItem(root, u"cardRow"_s)) != nullptr; }, 10s));
    QMetaObject::invokeMethod(feed, "positionViewAtBeginning");
    QQuickItem* hot100 = itemAt(cards, 1);
    ASSERT_NE(hot100, nullptr);
    click(window, hot100);
    QQuickItem* row = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (row = findItem(root, u"chartRow"_s)) != nullptr; }, 10s))
        << "no chart rows";
    screenshot(window, u"e2e-chart-1280"_s);
    music_.server.clearRequests();
    click(window, row, 0.3);
    ASSERT_TRUE(test::runUntil(
        [&] {
            const QQuickItem* title = findItem(root, u"miniPlayerTitle"_s);
            return title != nullptr && title->property("text").toString() == kTitle;
        },
        30s))
        << "the chart row played nothing";
    const auto searches = music_.server.requestsTo(u"/youtubei/v1/search"_s);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(parseJson(QByteArrayView(searches.front().body))[u"query"_s].textOr(), kTitle + u" Loopback Artist"_s);
    ASSERT_TRUE(test::runUntil([&] { return fileSize(pcm_) > 48000 * 2 * 2 * 2; }, 30s)) << "nothing played";
    const Tone tone = toneOf(readPcm(pcm_));
    EXPECT_NEAR(tone.hz, kToneHz, kToneHz * 0.03);
}

// Answers `page` once `letGo` is set. Its parameters are copies: the
// coroutine may outlive the route that started it.
Task<> answerOnceLetGo(std::shared_ptr<bool> letGo, std::shared_ptr<int> holding, QByteArray page,
                       HttpResponder& responder) {
    ++*holding;
    while (!*letGo) {
        co_await responder.delay(10ms);
    }
    --*holding;
    HttpHeaders headers;
    headers.add("Content-Type", "text/html; charset=UTF-8");
    co_await responder.send(200, std::move(headers), std::move(page));
}

TEST_F(HomeEndToEnd, TheFeedShowsWhileAChartHostStallsAndItsCardsFillInOnceItAnswers) {
    answerTheFeed();
    // Every chart page holds its answer; the catalogue's charts answer at once.
    auto letGo = std::make_shared<bool>(false);
    auto holding = std::make_shared<int>(0);
    test::FakeRoute held;
    held.handler = [letGo, holding, page = charts.chartPage()](const HttpServerRequest&, HttpResponder& responder) {
        return answerOnceLetGo(letGo, holding, page, responder);
    };
    charts.pages.onPrefix("GET", u"/charts/"_s, std::move(held));
    app::ProgramHandle program;
    QQuickWindow* window = startLater(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();

    // The feed's shelves and chips show while the chart host still holds
    // every page it was asked for (the charts' own deadline is 10 s).
    QQuickItem* feed = nullptr;
    ASSERT_TRUE(test::runUntil([&] {
        feed = findItem(root, u"homeFeed"_s);
        return feed != nullptr && feed->property("count").toInt() >= 4 && findItem(root, u"homeChip"_s) != nullptr;
    })) << "no feed shelves while a chart host stalls";
    // (Fifteen a page: a Home page left under an earlier case's asks too.)
    EXPECT_TRUE(test::runUntil([&] { return *holding >= 15; }, 5s)) << *holding << " chart pages held";
    QQuickItem* cards = findItem(root, u"cardRow"_s);
    ASSERT_NE(cards, nullptr) << "no charts shelf";
    EXPECT_EQ(cards->property("count").toInt(), 16);
    QMetaObject::invokeMethod(cards, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));
    const QString defaultIcon = app::sl().get<services::ServiceAddresses>().charts.defaultChartIcon;
    // The catalogue's chart has its preview; a held one its default icon.
    EXPECT_TRUE(test::runUntil([&] { return thumbnailUrl(itemAt(cards, 0)) == charts.cover(0); }));
    EXPECT_EQ(thumbnailUrl(itemAt(cards, 1)), defaultIcon);
    screenshot(window, u"e2e-home-charts-held-1280"_s);

    // The host answers: the held cards take their previews, in place.
    *letGo = true;
    EXPECT_TRUE(test::runUntil([&] {
        QQuickItem* card = itemAt(cards, 1);
        return card != nullptr && thumbnailUrl(card) == charts.cover(0);
    })) << "a chart's card did not take its late preview";
    EXPECT_EQ(feed->property("count").toInt() >= 4, true);
    screenshot(window, u"e2e-home-charts-filled-1280"_s);
}

TEST_F(HomeEndToEnd, ARefusedFeedSaysSoAndRetryLoadsIt) {
    browse.fail(u"FEmusic_home"_s, 500);
    app::ProgramHandle program;
    QQuickWindow* window = startLater(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(waitForText(root, u"homeError"_s, u"The home feed could not be loaded."_s))
        << "a refused feed says nothing";
    QQuickItem* retry = findItem(root, u"homeRetry"_s);
    ASSERT_NE(retry, nullptr);
    // Not a charts shelf alone.
    EXPECT_EQ(findItem(root, u"cardRow"_s), nullptr);
    shootWidths(window, u"home-refused"_s);
    l10n::applyInterfaceLanguage(u"ur"_s);
    test::runUntil([] { return false; }, 1s);
    screenshot(window, u"e2e-home-refused-urdu-1280"_s);
    l10n::applyInterfaceLanguage(u"en"_s);

    answerTheFeed();
    ASSERT_NO_FATAL_FAILURE(retryLoads(window, u"homeRetry"_s, u"homeChip"_s, {u"homeError"_s, u"homeRetry"_s}));
    EXPECT_NE(findItem(root, u"cardRow"_s), nullptr);
}

TEST_F(HomeEndToEnd, AChartThatCannotBeLoadedOffersRetry) {
    answerTheFeed();
    charts.refuse(u"/charts/hot-100/"_s, 500);
    app::ProgramHandle program;
    QQuickWindow* window = startLater(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    QQuickItem* cards = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (cards = findItem(root, u"cardRow"_s)) != nullptr; }, 30s));
    QQuickItem* hot100 = itemAt(cards, 1);
    ASSERT_NE(hot100, nullptr);
    click(window, hot100);
    ASSERT_TRUE(waitForText(root, u"chartMessage"_s, u"Error: Failed to load page"_s))
        << "the failed chart says nothing";
    QQuickItem* retry = findItem(root, u"chartRetry"_s);
    ASSERT_NE(retry, nullptr) << "no Retry on the failed chart";
    shootWidths(window, u"chart-refused"_s);

    charts.answerPage(u"/charts/hot-100/"_s, charts.chartPage());
    ASSERT_NO_FATAL_FAILURE(retryLoads(window, u"chartRetry"_s, u"chartRow"_s, {u"chartRetry"_s, u"chartMessage"_s}));
}

}  // namespace
}  // namespace tunora::e2e
