// Back from a pushed page, the three ways a user goes back: the page's back
// button, Alt+Left and the mouse's back button. The pushed page is the
// search results' "more" page of a section ("Show all"), opened by a click
// at a wide and a narrow width.
//
// Screenshots of the "more" page with its back button at 1280 and 420 wide
// are written into the folder named by TUNORA_E2E_SCREENSHOTS.
#include "e2e_kit.h"

#include "app/router/router.h"
#include "platform/json/json.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

enum class Way { backButton, altLeft, mouseBackButton };

struct BackCase {
    const char* name;
    int width;
    Way way;
};

const BackCase kCases[] = {
    {"the back button at 1280", 1280, Way::backButton},
    {"the back button at 420", 420, Way::backButton},
    {"Alt+Left at 1280", 1280, Way::altLeft},
    {"Alt+Left at 420", 420, Way::altLeft},
    {"the mouse's back button at 1280", 1280, Way::mouseBackButton},
    {"the mouse's back button at 420", 420, Way::mouseBackButton},
};

qsizetype depth() { return app::Router::instance().entries(kSearchBranch).size(); }

// Waits until the search branch's pages have ended their transition: the
// page container takes no clicks while a page slides in or out, and on a
// slow renderer that lasts longer than its duration.
bool settled(QQuickItem* root) {
    return test::runUntil(
        [&] {
            const QQuickItem* branch = findItem(root, u"branch1"_s);
            return branch != nullptr && !branch->property("busy").toBool();
        },
        5s);
}

TEST_F(EndToEnd, APushedMorePageShowsItsBackButtonAndEveryWayBackClosesIt) {
    app::ProgramHandle program;
    QQuickWindow* window = startAndSearch(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->contentItem();
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"moreButton"_s) != nullptr; }))
        << "the section shows no \"Show all\"";

    std::size_t searches = music_.server.requestsTo(u"/youtubei/v1/search"_s).size();
    for (const BackCase& c : kCases) {
        SCOPED_TRACE(c.name);
        window->resize(c.width, 800);
        QQuickItem* more = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (more = findItem(root, u"moreButton"_s)) != nullptr; }));
        ASSERT_TRUE(settled(root));
        // The results page gives its field the focus as it comes back, and
        // the field's suggestions may lie over the section's header: Tab
        // moves on from the field, which closes them.
        if (const QQuickItem* f = findItem(root, u"searchField"_s); f != nullptr && f->hasActiveFocus()) {
            QTest::keyClick(window, Qt::Key_Tab);
        }
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"suggestions"_s) == nullptr; }, 3s));
        click(window, more);

        // The "more" page: the section's own search, by its endpoint.
        ASSERT_TRUE(test::runUntil([&] { return depth() == 2; }, 5s)) << "no \"more\" page";
        ASSERT_TRUE(
            test::runUntil([&] { return music_.server.requestsTo(u"/youtubei/v1/search"_s).size() > searches; }, 10s));
        const std::vector<test::RecordedRequest> sent = music_.server.requestsTo(u"/youtubei/v1/search"_s);
        searches = sent.size();
        const Value body = parseJson(QByteArrayView(sent.back().body));
        EXPECT_EQ(body[u"params"_s].toText(), u"EgWKAQIIAWoMEAMQBBAJEA4QChAF"_s) << sent.back().body.toStdString();
        ASSERT_TRUE(test::runUntil(
            [&] { return findItem(root, u"moreButton"_s) == nullptr && findItem(root, u"songTile"_s) != nullptr; },
            10s))
            << "the \"more\" page shows no rows";

        QQuickItem* back = nullptr;
        EXPECT_TRUE(test::runUntil([&] { return (back = findItem(root, u"backButton"_s)) != nullptr; }, 3s))
            << "the \"more\" page shows no back button";
        ASSERT_TRUE(settled(root));
        if (c.way == Way::backButton) {
            EXPECT_TRUE(back == nullptr || waitForRest(window, back));
            screenshot(window, u"e2e-back-more-page-"_s + QString::number(c.width));
        }

        switch (c.way) {
            case Way::backButton:
                ASSERT_NE(back, nullptr);
                click(window, back);
                break;
            case Way::altLeft: QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier); break;
            case Way::mouseBackButton:
                QTest::mouseClick(window, Qt::BackButton, {}, QPoint(window->width() / 2, window->height() / 2));
                break;
        }
        EXPECT_TRUE(test::runUntil([&] { return depth() == 1; }, 3s)) << "still on the \"more\" page";
        ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"moreButton"_s) != nullptr; }, 5s))
            << "the results page did not come back";
        EXPECT_EQ(app::Router::instance().location(), u"/search"_s);
    }

    // On a page that lies on no other, going back does nothing.
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QTest::mouseClick(window, Qt::BackButton, {}, QPoint(window->width() / 2, window->height() / 2));
    test::runUntil([] { return false; }, 300ms);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(app::Router::instance().currentBranch(), kSearchBranch);
}

}  // namespace
}  // namespace tunora::e2e
