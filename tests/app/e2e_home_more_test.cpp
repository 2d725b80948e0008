// The Home tab once more through the real window: its chips driven by the
// keyboard alone (Tab reaches them in their order, Enter or Space opens the
// chip's page with the chip's own body, Alt+Left comes back), and a feed the
// music service's fake refuses or holds: the offline screen with its Retry,
// the window answering meanwhile, and the shelves once the
// fake answers again and Retry is pressed. A chart host that never answers
// does not hold the feed past the charts' own deadline. Screenshots of the
// focused chip and of the failure views are written into
// TUNORA_E2E_SCREENSHOTS.

#include "app/router/router.h"
#include "e2e_kit.h"
#include "fake_browse_service.h"
#include "fake_chart_hosts.h"
#include "platform/json/json.h"
#include "support/fixtures.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

QStringList homeStack() {
    QStringList paths;
    for (const app::Router::Entry& entry : app::Router::instance().entries(kHomeBranch)) {
        paths.append(entry.path);
    }
    return paths;
}

QQuickItem* focused(QQuickWindow* window) { return window->activeFocusItem(); }

// The chip the keyboard's focus is on, or null.
QQuickItem* focusedChip(QQuickWindow* window) {
    QQuickItem* item = focused(window);
    return item != nullptr && item->objectName() == u"homeChip"_s ? item : nullptr;
}

// A route that answers with a head promising a body and then closes the
// connection: the request fails in transfer, as against a service that
// drops its connections.
test::FakeRoute closing() { return {.body = QByteArray(64, '{'), .breakAfter = 0}; }
// A route that holds its answer far past the client's time-out.
test::FakeRoute holding() { return {.delay = std::chrono::minutes(5)}; }

class HomeMoreEndToEnd : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        charts.pages.onPrefix("GET", u"/wp-content/"_s, FakeMusicService::artwork());
        answerTheFeed();
    }
    void TearDown() override {
        browse.releaseAll();
        EndToEnd::TearDown();
    }
    void answerTheFeed() {
        browse.answer(u"FEmusic_home"_s, fixture("homeFirst"));
        browse.answer(u"HOME2"_s, fixture("homeSecond"));
        browse.answer(u"HOME3"_s, fixture("homeThird"));
        browse.answer(u"FEmusic_moods_and_genres_category"_s, fixture("chipFirst"));
        browse.answer(u"CHIP2"_s, fixture("chipSecond"));
        browse.answer(u"CHIP3"_s, fixture("chipThird"));
        // The latest route wins: this one takes the place of a refusing one.
        music_.server.onPrefix("POST", u"/youtubei/v1/browse"_s, browse.route());
    }
    QQuickWindow* start(app::ProgramHandle& program) {
        app::StartupOptions o = options();
        o.chartsHost = charts.data.baseUrl().toString(QUrl::StripTrailingSlash);
        o.chartPagesHost = charts.pages.baseUrl().toString(QUrl::StripTrailingSlash);
        return startShown(program, std::move(o));
    }
    QByteArray fixture(const char* member) const { return homeFixture(member, music_.server.baseUrl()); }
    // The feed's requests' bodies, the context left out.
    std::vector<Map> browseBodies() const {
        std::vector<Map> bodies;
        for (const test::RecordedRequest& request : music_.server.requestsTo(u"/youtubei/v1/browse"_s)) {
            Map body = parseJson(QByteArrayView(request.body)).toMap();
            body.remove(u"context"_s);
            bodies.push_back(body);
        }
        return bodies;
    }
    // The window still answers while a request is held: the rail's search
    // destination shows its page, and Home's comes back.
    void windowAnswers(QQuickWindow* window) {
        QQuickItem* root = window->contentItem();
        click(window, findItem(root, u"rail1"_s));
        EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"searchField"_s) != nullptr; }, 5s))
            << "the window does not answer while the feed is held";
        click(window, findItem(root, u"rail0"_s));
        EXPECT_TRUE(test::runUntil([&] { return app::Router::instance().currentBranch() == kHomeBranch; }, 5s));
    }
    // The Home page's own offline screen (each page has its guard).
    static QQuickItem* offlineScreen(QQuickItem* root) {
        QQuickItem* home = findItem(root, u"homePage"_s);
        return home ? findItem(home, u"offlineScreen"_s) : nullptr;
    }
    // The offline screen lies over the Home tab, its Retry in it; once the
    // fake answers again, that Retry loads the feed and its shelves show.
    void retryShowsTheShelves(QQuickWindow* window, const QString& shot) {
        QQuickItem* root = window->contentItem();
        QQuickItem* shown = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (shown = offlineScreen(root)) != nullptr; }, 5s))
            << "no offline screen after the failed feed";
        EXPECT_EQ(findItem(root, u"homeLoading"_s), nullptr) << "the page still loads after the feed failed";
        QQuickItem* button = findItem(shown, u"retry"_s);
        ASSERT_NE(button, nullptr);
        screenshot(window, shot);

        answerTheFeed();
        const auto asked = browse.asked().count(u"FEmusic_home"_s);
        click(window, button);
        ASSERT_TRUE(test::runUntil([&] { return offlineScreen(root) == nullptr; }, 5s));
        ASSERT_TRUE(test::runUntil([&] { return browse.asked().count(u"FEmusic_home"_s) == asked + 1; }, 5s))
            << "Retry asked for no feed";
        // The charts may keep the shelves until their deadline.
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"homeChip"_s) != nullptr; }, 30s))
            << "no shelves after Retry";
        QQuickItem* feed = findItem(root, u"homeFeed"_s);
        ASSERT_NE(feed, nullptr);
        EXPECT_TRUE(test::runUntil([&] { return feed->property("count").toInt() >= 2; }, 5s));
        EXPECT_EQ(offlineScreen(root), nullptr) << "the offline screen came back";
    }

    test::BrowseAnswers browse;
    test::FakeChartHosts charts{{{kTitle, u"Loopback Artist"_s}}};
};

TEST_F(HomeMoreEndToEnd, TheChipsAreReachedAndOpenedByTheKeyboardAlone) {
    app::ProgramHandle program;
    QQuickWindow* window = start(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"homeChip"_s) != nullptr; }, 30s)) << "no chips";
    QQuickItem* home = findItem(root, u"rail0"_s);
    ASSERT_NE(home, nullptr);

    // From the rail's Home destination, Tab walks into the page and meets
    // the chips one after the other, in the feed's order.
    const QStringList titles = {u"Relax"_s, u"Energise"_s, u"<b>Workout</b> & more"_s};
    QStringList path;
    const auto tabToTheFirstChip = [&] {
        path.clear();
        home->forceActiveFocus(Qt::TabFocusReason);
        for (int i = 0; i < 40 && focusedChip(window) == nullptr; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            path.append(focused(window) ? focused(window)->objectName() + u":"_s +
                                              QString::fromUtf8(focused(window)->metaObject()->className())
                                        : u"none"_s);
        }
        return focusedChip(window);
    };
    QQuickItem* chip = tabToTheFirstChip();
    ASSERT_NE(chip, nullptr) << "Tab never reaches a chip: " << path.join(u", "_s).toStdString();
    QStringList met{chip->property("title").toString()};
    for (int i = 1; i < titles.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        chip = focusedChip(window);
        ASSERT_NE(chip, nullptr) << "Tab left the chips after " << met.join(u", "_s).toStdString() << " for "
                                 << (focused(window) ? focused(window)->objectName().toStdString() + " " +
                                                           focused(window)->metaObject()->className()
                                                     : std::string("nothing"));
        met.append(chip->property("title").toString());
    }
    EXPECT_EQ(met, titles);
    // Back by one with Shift+Tab: the second chip.
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_NE(focusedChip(window), nullptr);
    EXPECT_EQ(focusedChip(window)->property("title").toString(), titles[1]);
    QQuickItem* ring = findItem(focusedChip(window), u"focusRing"_s);
    EXPECT_NE(ring, nullptr) << "the focused chip shows no focus ring";
    screenshot(window, u"e2e-home-chip-focused-1280"_s);

    // Enter opens that chip's page, with that chip's body; Alt+Left comes
    // back. Then Space does the same for the third chip.
    struct Press {
        Qt::Key key;
        int chip;
        const char* params;
    };
    const Press presses[] = {{Qt::Key_Return, 1, "ggMPOg1uX0JGQ3FsVHc3"}, {Qt::Key_Space, 2, nullptr}};
    for (const Press& press : presses) {
        SCOPED_TRACE(press.chip);
        chip = tabToTheFirstChip();
        ASSERT_NE(chip, nullptr);
        for (int i = 0; i < press.chip; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
        }
        ASSERT_NE(focusedChip(window), nullptr);
        ASSERT_EQ(focusedChip(window)->property("title").toString(), titles[press.chip]);
        music_.server.clearRequests();
        QTest::keyClick(window, press.key);
        ASSERT_TRUE(test::runUntil(
            [&] {
                return homeStack() == QStringList{u"/"_s, u"/chip"_s};
            },
            5s))
            << homeStack().join(u", "_s).toStdString();
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"chipFeed"_s) != nullptr; }, 10s)) << "no chip page";
        EXPECT_TRUE(test::runUntil([&] { return showsText(findItem(root, u"chipBar"_s), titles[press.chip]); }, 5s))
            << "the chip page is not titled by its chip";
        const std::vector<Map> bodies = browseBodies();
        ASSERT_FALSE(bodies.empty());
        EXPECT_EQ(bodies.front().value(u"browseId"_s), Value(u"FEmusic_moods_and_genres_category"_s));
        if (press.params != nullptr) {
            EXPECT_EQ(bodies.front().value(u"params"_s), Value(QString::fromUtf8(press.params)));
        }
        if (press.key == Qt::Key_Space) {
            screenshot(window, u"e2e-home-chip-hostile-title-1280"_s);
        }
        QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(test::runUntil([&] { return homeStack() == QStringList{u"/"_s}; }, 5s));
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"chipPage"_s) == nullptr; }, 5s));
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"homeChip"_s) != nullptr; }, 10s));
    }
}

// A feed whose connections are closed on it takes the Home tab offline;
// Retry while the service still refuses comes back to the offline screen,
// and once it answers shows the shelves. (A failed request reads as a feed
// without shelves: beneath the offline screen the page shows the charts.)
TEST_F(HomeMoreEndToEnd, ARefusedFeedGoesOfflineAndRetryLoadsItOnceTheServiceAnswers) {
    music_.server.onPrefix("POST", u"/youtubei/v1/browse"_s, closing());
    app::ProgramHandle program;
    QQuickWindow* window = start(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(test::runUntil([&] { return offlineScreen(root) != nullptr; }, 30s))
        << "a refused feed shows no offline screen";
    ASSERT_NO_FATAL_FAILURE(windowAnswers(window));
    const auto asked = music_.server.requestsTo(u"/youtubei/v1/browse"_s).size();
    click(window, findItem(offlineScreen(root), u"retry"_s));
    ASSERT_TRUE(test::runUntil([&] { return music_.server.requestsTo(u"/youtubei/v1/browse"_s).size() > asked; }, 10s))
        << "Retry asked for nothing";
    ASSERT_TRUE(test::runUntil([&] { return offlineScreen(root) != nullptr; }, 30s));
    ASSERT_NO_FATAL_FAILURE(retryShowsTheShelves(window, u"e2e-home-refused-1280"_s));
}

TEST_F(HomeMoreEndToEnd, AHeldFeedFailsByTheClientsTimeOutAndAHeldChartHostDoesNotHoldIt) {
    // The feed holds its answer past the client's time-out; both chart
    // hosts hold theirs past the charts' deadline.
    music_.server.onPrefix("POST", u"/youtubei/v1/browse"_s, holding());
    charts.data.on("GET", u"/public/v0/charts"_s, holding());
    charts.pages.onPrefix("GET", u"/charts/"_s, holding());
    app::ProgramHandle program;
    QQuickWindow* window = start(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(test::runUntil([&] { return !music_.server.requestsTo(u"/youtubei/v1/browse"_s).empty(); }, 30s));
    EXPECT_TRUE(test::runUntil([&] { return findItem(root, u"homeLoading"_s) != nullptr; }, 5s));
    ASSERT_NO_FATAL_FAILURE(windowAnswers(window));
    // The client gives up after its time-out of 30 s without a byte.
    ASSERT_TRUE(test::runUntil([&] { return offlineScreen(root) != nullptr; }, 60s)) << "a held feed never failed";
    // The chart hosts still hold: the feed answers, and the shelves show
    // once the charts' deadline has passed, every chart on its default icon.
    ASSERT_NO_FATAL_FAILURE(retryShowsTheShelves(window, u"e2e-home-stalled-1280"_s));
    QQuickItem* cards = findItem(root, u"cardRow"_s);
    ASSERT_NE(cards, nullptr) << "no charts shelf";
    EXPECT_EQ(cards->property("count").toInt(), 16);
    screenshot(window, u"e2e-home-stalled-charts-1280"_s);
}

}  // namespace
}  // namespace tunora::e2e
