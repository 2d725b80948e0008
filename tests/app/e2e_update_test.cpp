// The update check as a user meets it through the real window, against a
// loopback release feed: the automatic check's dialog over the whole shell
// once the window shows; the manual check's dialogs over the Settings
// branch only (the rail stays usable while it runs), "Update" reaching the
// address opener with the dialog staying; the same version's message for
// 4 s; a stalled feed whose checking dialog closes by the deadline.
//
// Screenshots of both dialogs at 1280 and 700 wide, light and dark, are
// written beside the other end-to-end ones.
#include "e2e_kit.h"

#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/windows/update_check.h"
#include "platform/share/url_opener.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kFeed = u"/desktop_update.json"_s;
const QString kDownload = u"https://example.invalid/tunora/download"_s;

test::FakeRoute feed(QByteArray body) {
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    return test::FakeRoute{.status = 200, .headers = headers, .body = std::move(body)};
}

// The release host and the browser's stand-in, there before the program
// starts and after it has gone.
struct ReleaseFakes {
    test::FakeHttpServer releases;
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
};

class Session final : public ReleaseFakes, public SharedSession {
  public:
    Session()
        : SharedSession([this](app::StartupOptions& run) {
              // The automatic check at start finds 1.2.
              releases.on("GET", kFeed, feed(R"({"version": "1.2"})"));
              run.releaseFeed = releases.url(kFeed).toString();
              run.downloadPage = kDownload;
              run.urlOpener = opener;
          }) {}
};

class UpdateEndToEnd : public SharedSessionTest<Session> {
  protected:
    QQuickItem* in(const QString& host, const QString& name) {
        QQuickItem* area = findItem(root_, host);
        return area ? findItem(area, name) : nullptr;
    }
    QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    void toSettings() {
        QQuickItem* rail = nullptr;
        ASSERT_TRUE(test::runUntil([&] { return (rail = findItem(root_, u"rail3"_s)) != nullptr; }));
        click(window_, rail);
        ASSERT_TRUE(test::runUntil([&] { return app::Router::instance().currentBranch() == 3; }));
        ASSERT_TRUE(test::runUntil([&] { return findItem(root_, u"branchUpdateDialogs3"_s) != nullptr; }));
    }
    void shoot(const QString& name) {
        QTest::qWait(300);
        screenshot(window_, name);
    }
    test::FakeHttpServer& releases() { return session_->releases; }
};

// First: it sees the check the start made.
TEST_F(UpdateEndToEnd, TheAutomaticCheckOffersTheUpdateOverTheWholeShellOnce) {
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (dialog = in(u"shellUpdateDialogs"_s, u"updateDialog"_s)) != nullptr; }))
        << "no update dialog after the start";
    EXPECT_EQ(textOf(findItem(dialog, u"updateVersion"_s)), u"Version 1.2.0"_s);
    EXPECT_TRUE(textOf(findItem(dialog, u"updateMessage"_s))
                    .contains(u"A new version of Tunora Music is available. Please update to continue."_s));
    EXPECT_EQ(releases().requests().size(), 1u);
    shoot(u"e2e-update-auto-1280"_s);

    // "Later" closes it.
    click(window_, findItem(dialog, u"updateLater"_s));
    ASSERT_TRUE(test::runUntil([&] { return in(u"shellUpdateDialogs"_s, u"updateDialog"_s) == nullptr; }));
    EXPECT_TRUE(session_->opener->opened.isEmpty());
}

TEST_F(UpdateEndToEnd, TheManualCheckCoversTheSettingsBranchOnly) {
    ASSERT_NO_FATAL_FAILURE(toSettings());
    test::FakeRoute slow = feed(R"({"version": "1.2"})");
    // Long enough for the looks and clicks below, on a busy machine too.
    slow.delay = 4000ms;
    releases().on("GET", kFeed, slow);
    // As a user asks: the settings page's "Check for Update" row.
    QQuickItem* row = findItem(root_, u"settingsUpdate"_s);
    ASSERT_NE(row, nullptr);
    click(window_, row);
    // Held weakly: the dialog goes once the check ends.
    QPointer<QQuickItem> checking;
    ASSERT_TRUE(test::runUntil(
        [&] { return (checking = in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s)) != nullptr; }));
    EXPECT_EQ(textOf(findItem(checking, u"updateCheckingText"_s)), u"Checking for updates\u2026"_s);
    EXPECT_TRUE(app::UpdateCheck::instance().checking());
    shoot(u"e2e-update-checking-1280"_s);
    // A click on its barrier keeps it.
    ASSERT_TRUE(checking);
    click(window_, findItem(checking, u"updateBarrier"_s), 0.1);
    EXPECT_NE(in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s), nullptr);
    // The rail still works while it runs.
    click(window_, findItem(root_, u"rail0"_s));
    ASSERT_TRUE(test::runUntil([&] { return app::Router::instance().currentBranch() == 0; }));
    click(window_, findItem(root_, u"rail3"_s));
    ASSERT_TRUE(test::runUntil([&] { return app::Router::instance().currentBranch() == 3; }));

    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (dialog = in(u"branchUpdateDialogs3"_s, u"updateDialog"_s)) != nullptr; }));
    EXPECT_EQ(in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s), nullptr);
    EXPECT_EQ(textOf(findItem(dialog, u"updateVersion"_s)), u"Version 1.2.0"_s);
    shoot(u"e2e-update-dialog-1280"_s);
    window_->resize(700, 800);
    setDarkTheme(true);
    shoot(u"e2e-update-dialog-dark-700"_s);
    setDarkTheme(false);
    window_->resize(1280, 800);
    ASSERT_TRUE(waitForRest(window_, findItem(dialog, u"updateOpen"_s)));

    // "Update" opens the download page; the dialog stays.
    click(window_, findItem(dialog, u"updateOpen"_s));
    EXPECT_EQ(session_->opener->opened, QList<QUrl>{QUrl(kDownload)});
    EXPECT_NE(in(u"branchUpdateDialogs3"_s, u"updateDialog"_s), nullptr);
    // Escape closes it; the settings branch's page is still there.
    QTest::keyClick(window_, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return in(u"branchUpdateDialogs3"_s, u"updateDialog"_s) == nullptr; }));
    EXPECT_EQ(app::Router::instance().stack(3).size(), 1);
    EXPECT_EQ(app::Router::instance().currentBranch(), 3);
}

TEST_F(UpdateEndToEnd, TheSameVersionSaysSoForFourSeconds) {
    ASSERT_NO_FATAL_FAILURE(toSettings());
    releases().on("GET", kFeed, feed(R"({"version": "1.0.0"})"));
    app::UpdateCheck::instance().manualCheck();
    app::BottomMessage& messages = app::BottomMessage::instance();
    ASSERT_TRUE(test::runUntil([&] { return messages.text() == u"You are already on the latest version"_s; }));
    EXPECT_EQ(messages.shownFor(), 4000ms);
    EXPECT_EQ(in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s), nullptr);
    EXPECT_EQ(in(u"branchUpdateDialogs3"_s, u"updateDialog"_s), nullptr);
    shoot(u"e2e-update-latest-1280"_s);
    ASSERT_TRUE(test::runUntil([&] { return !messages.showing(); }, 10s));
}

TEST_F(UpdateEndToEnd, AStalledFeedsCheckingDialogClosesByTheDeadline) {
    ASSERT_NO_FATAL_FAILURE(toSettings());
    test::FakeRoute stalled = feed(R"({"version": "9.0.0"})");
    stalled.stallAfter = 3;
    releases().on("GET", kFeed, stalled);
    app::UpdateCheck::instance().manualCheck();
    ASSERT_TRUE(test::runUntil([&] { return in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s) != nullptr; }));
    ASSERT_TRUE(
        test::runUntil([&] { return in(u"branchUpdateDialogs3"_s, u"updateCheckingDialog"_s) == nullptr; }, 20s))
        << "the checking dialog stayed past the deadline";
    EXPECT_FALSE(app::UpdateCheck::instance().checking());
    EXPECT_EQ(app::BottomMessage::instance().text(), u"Could not check for updates"_s);
    EXPECT_EQ(in(u"branchUpdateDialogs3"_s, u"updateDialog"_s), nullptr);
}

}  // namespace
}  // namespace tunora::e2e
