// The Settings section's pages and dialogs in the real window, 700 wide in
// the dark theme, for looking at: the settings page, About, the music-service
// page with each drop-down open, privacy with its confirm sheet, the player
// page, the equalizer, backup with its part selector, and the update check's
// dialogs and messages (checking, update available, already on the latest
// version, failed). Then 420 wide, the update check against hostile feeds
// and the update dialog over a hostile Markdown message: markup and a script
// shown as nothing but text, pictures never fetched, very long lines kept
// inside the dialog.
//
// The screenshots are written into the folder named by TUNORA_E2E_SCREENSHOTS.
#include "e2e_kit.h"

#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "app/windows/update_check.h"
#include "platform/share/url_opener.h"
#include "services/update/update_service.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

const QString kFeed = u"/desktop_update.json"_s;
const QString kDownload = u"https://example.invalid/tunora/download"_s;

test::FakeRoute feed(QByteArray body, std::chrono::milliseconds delay = {}) {
    return {.headers = {{"Content-Type", "application/json"}}, .body = std::move(body), .delay = delay};
}

class SettingsShots : public EndToEnd {
  protected:
    void SetUp() override {
        EndToEnd::SetUp();
        // The start's own check finds the running version: no dialog.
        releases.on("GET", kFeed, feed(R"({"version": "1.0.0"})"));
        pictures.onPrefix("", u"/"_s, FakeMusicService::artwork());
    }
    QQuickWindow* start(int width) {
        app::StartupOptions run = options();
        run.releaseFeed = releases.url(kFeed).toString();
        run.downloadPage = kDownload;
        run.urlOpener = opener;
        window = startShown(program, std::move(run), width);
        if (window == nullptr) {
            return nullptr;
        }
        root = window->contentItem();
        setDarkTheme(true);
        app::Router::instance().go(u"/settings"_s);
        return window;
    }
    void TearDown() override {
        program.reset();
        EndToEnd::TearDown();
    }

    // The item once it shows and has come to rest; null, with a failure,
    // when it does not.
    QQuickItem* shown(const QString& name, QQuickItem* under = nullptr) {
        QQuickItem* item = nullptr;
        if (!test::runUntil([&] { return (item = findItem(under ? under : root, name)) != nullptr; }, 10s)) {
            ADD_FAILURE() << "nothing named " << name.toStdString() << " shows";
            return nullptr;
        }
        const bool still = test::runUntil(
            [&] {
                const QQuickItem* branch = findItem(root, u"branch%1"_s.arg(kSettingsBranch));
                return branch != nullptr && !branch->property("busy").toBool();
            },
            10s);
        if (!still || !waitForRest(window, item)) {
            ADD_FAILURE() << name.toStdString() << " did not come to rest";
            return nullptr;
        }
        return item;
    }
    QQuickItem* inBranch(const QString& name) {
        QQuickItem* area = findItem(root, u"branchUpdateDialogs%1"_s.arg(kSettingsBranch));
        return area ? findItem(area, name) : nullptr;
    }
    void open(const char* path, const char* page) {
        app::Router::instance().go(QString::fromUtf8(path));
        ASSERT_NE(shown(QString::fromUtf8(page)), nullptr) << path;
    }
    void shoot(const QString& name) { screenshot(window, u"e2e-shots-"_s + name); }
    // Runs the manual check from the settings page's row.
    void checkForUpdate() {
        ASSERT_NO_FATAL_FAILURE(open("/settings", "settingsPage"));
        QQuickItem* row = shown(u"settingsUpdate"_s);
        ASSERT_NE(row, nullptr);
        click(window, row);
    }
    // Waits for the bottom message `text`, shoots it, and waits until it has
    // gone.
    void messageShown(const QString& text, const QString& shot) {
        app::BottomMessage& messages = app::BottomMessage::instance();
        ASSERT_TRUE(test::runUntil([&] { return messages.text() == text && messages.showing(); }, 20s))
            << "no message " << text.toStdString();
        shoot(shot);
        ASSERT_TRUE(test::runUntil([&] { return !messages.showing(); }, 10s));
    }

    test::FakeHttpServer releases;
    // Serves a picture for any address: the dialogs must ask it for nothing.
    test::FakeHttpServer pictures;
    std::shared_ptr<FakeUrlOpener> opener = std::make_shared<FakeUrlOpener>();
    app::ProgramHandle program;  // destroyed before the fakes it talks to
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
};

TEST_F(SettingsShots, EveryPageAndDialogSevenHundredWideInTheDarkTheme) {
    ASSERT_NE(start(700), nullptr);
    for (const SectionPage& p : kSettingsPages) {
        ASSERT_NO_FATAL_FAILURE(open(p.path, p.page));
        shoot(QString::fromUtf8(p.name) + u"-700-dark"_s);
    }

    // The music-service page's drop-downs, each opened by a click and closed
    // with Escape.
    ASSERT_NO_FATAL_FAILURE(open("/settings/services/devuduv", "devuduvPage"));
    for (const char* name : {"devuduvCountry", "devuduvLanguage", "devuduvStreaming", "devuduvDownload"}) {
        SCOPED_TRACE(name);
        QQuickItem* list = shown(QString::fromUtf8(name));
        ASSERT_NE(list, nullptr);
        click(window, list);
        QObject* popup = list->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(test::runUntil([&] { return popup->property("opened").toBool(); }, 3s)) << "it did not open";
        const QRectF open = sceneRectOf(popup->property("background").value<QQuickItem*>());
        EXPECT_GE(open.left(), 0);
        EXPECT_LE(open.right(), window->width()) << "the open list runs off the window";
        EXPECT_LE(open.bottom(), window->height());
        shoot(QString::fromUtf8(name) + u"-open-700-dark"_s);
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(test::runUntil([&] { return !popup->property("visible").toBool(); }, 3s)) << "Escape kept it";
    }

    // Privacy's confirm sheet, closed with No.
    ASSERT_NO_FATAL_FAILURE(open("/settings/privacy", "privacyPage"));
    click(window, shown(u"privacyDeletePlayback"_s));
    QQuickItem* cancel = shown(u"confirmCancel"_s);
    ASSERT_NE(cancel, nullptr);
    shoot(u"privacy-confirm-700-dark"_s);
    click(window, cancel);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"confirmCancel"_s) == nullptr; }, 3s));

    // Backup's part selector, closed with Escape.
    ASSERT_NO_FATAL_FAILURE(open("/settings/backup_storage", "backupStoragePage"));
    click(window, shown(u"backupRow"_s));
    ASSERT_NE(shown(u"backupSave"_s), nullptr);
    shoot(u"backup-selector-700-dark"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return findItem(root, u"backupSelector"_s) == nullptr; }, 3s));

    // The update check: its checking dialog, then the update it found.
    releases.on("GET", kFeed, feed(R"({"version": "1.2"})", 3000ms));
    ASSERT_NO_FATAL_FAILURE(checkForUpdate());
    ASSERT_TRUE(test::runUntil([&] { return inBranch(u"updateCheckingDialog"_s) != nullptr; }, 5s));
    shoot(u"update-checking-700-dark"_s);
    // Its ring, before the text, stands out from the dark panel.
    QQuickItem* label = findItem(inBranch(u"updateCheckingDialog"_s), u"updateCheckingText"_s);
    ASSERT_NE(label, nullptr);
    const QRectF text = sceneRectOf(label);
    const QImage frame = window->grabWindow();
    const QColor panel = frame.pixelColor(QPoint(int(text.left()) - 2, int(text.top())));
    int bright = 0;
    for (int x = std::max(0, int(text.left()) - 70); x < int(text.left()); ++x) {
        for (int y = int(text.center().y()) - 25; y < int(text.center().y()) + 25; ++y) {
            bright += std::abs(frame.pixelColor(x, y).lightness() - panel.lightness()) > 100 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 20) << "the checking dialog's ring does not show on its panel";
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (dialog = inBranch(u"updateDialog"_s)) != nullptr; }, 20s));
    ASSERT_NE(shown(u"updateOpen"_s, dialog), nullptr);
    shoot(u"update-available-700-dark"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return inBranch(u"updateDialog"_s) == nullptr; }, 3s));

    // The running version: the message says so.
    releases.on("GET", kFeed, feed(R"({"version": "1.0.0"})"));
    ASSERT_NO_FATAL_FAILURE(checkForUpdate());
    ASSERT_NO_FATAL_FAILURE(messageShown(app::UpdateCheck::kLatestText, u"update-latest-700-dark"_s));

    // A feed that fails.
    releases.on("GET", kFeed, {.status = 500});
    ASSERT_NO_FATAL_FAILURE(checkForUpdate());
    ASSERT_NO_FATAL_FAILURE(messageShown(app::UpdateCheck::kFailedText, u"update-failed-700-dark"_s));
    EXPECT_TRUE(pictures.requests().empty());
}

// Markdown a feed might carry, at its worst: markup, a script, raw and
// Markdown pictures on the loopback, a link that is no web address, a word
// and a line far longer than the dialog is wide, a block quote and code.
QString hostileMarkdown(const QUrl& pictures) {
    const QString picture = pictures.toString(QUrl::StripTrailingSlash);
    return u"# <b>Bold</b> heading\n\n"
           "<script>document.title = 'owned'</script>\n\n"
           "<img src=\""_s +
           picture + u"/raw.png\" width=\"900\">\n\n![a picture]("_s + picture +
           u"/markdown.png)\n\n"
           "[a script link](javascript:alert(1)) and [a web link](https://example.invalid/notes)\n\n"_s +
           QString(600, u'W') + u"\n\n"_s + QStringList(120, u"a very long line of words"_s).join(u' ') +
           u"\n\n> a quoted line "_s + QString(300, u'q') + u"\n\n    code "_s + QString(300, u'c') +
           u"\n\n<iframe src=\""_s + picture + u"/frame.html\"></iframe>\n"_s;
}

TEST_F(SettingsShots, HostileUpdateTextsFourHundredTwentyWide) {
    ASSERT_NE(start(420), nullptr);
    ASSERT_NO_FATAL_FAILURE(open("/settings", "settingsPage"));
    shoot(u"settings-420-dark"_s);
    // The language list, the widest, open at this width.
    ASSERT_NO_FATAL_FAILURE(open("/settings/services/devuduv", "devuduvPage"));
    QQuickItem* languages = shown(u"devuduvLanguage"_s);
    ASSERT_NE(languages, nullptr);
    click(window, languages);
    QObject* list = languages->property("popup").value<QObject*>();
    ASSERT_TRUE(test::runUntil([&] { return list->property("opened").toBool(); }, 3s));
    const QRectF open = sceneRectOf(list->property("background").value<QQuickItem*>());
    EXPECT_GE(open.left(), 0);
    EXPECT_LE(open.right(), window->width()) << "the open list runs off the window";
    shoot(u"devuduvLanguage-open-420-dark"_s);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return !list->property("visible").toBool(); }, 3s));

    // A feed with a message, a link and markup of its own: the dialog shows
    // the version and its own fixed message; "Update" opens the download page.
    releases.on("GET", kFeed,
                feed(R"x({"version": "9.0.0", "message": "<script>alert(1)</script><img src=\")x" +
                     pictures.url(u"/feed.png"_s).toString().toUtf8() +
                     R"x(\">", "url": "javascript:alert(1)", "title": "<b>Owned</b>"})x"));
    ASSERT_NO_FATAL_FAILURE(checkForUpdate());
    QQuickItem* dialog = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (dialog = inBranch(u"updateDialog"_s)) != nullptr; }, 20s));
    EXPECT_TRUE(waitForText(dialog, u"updateVersion"_s, u"Version 9.0.0"_s));
    const QString message = findItem(dialog, u"updateMessage"_s)->property("text").toString();
    EXPECT_TRUE(message.contains(QString::fromUtf8(services::UpdateService::kMessage))) << message.toStdString();
    EXPECT_FALSE(message.contains(u"script"_s)) << message.toStdString();
    shoot(u"update-hostile-feed-420-dark"_s);
    click(window, shown(u"updateOpen"_s, dialog));
    EXPECT_EQ(opener->opened, QList<QUrl>{QUrl(kDownload)});
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return inBranch(u"updateDialog"_s) == nullptr; }, 3s));

    // A version that is markup is no version: the check failed.
    releases.on("GET", kFeed, feed(R"({"version": "<b>9</b>.0"})"));
    ASSERT_NO_FATAL_FAILURE(checkForUpdate());
    ASSERT_NO_FATAL_FAILURE(messageShown(app::UpdateCheck::kFailedText, u"update-hostile-version-420-dark"_s));
    EXPECT_EQ(inBranch(u"updateDialog"_s), nullptr);

    // The dialog over hostile Markdown, as the check hands it a message.
    Q_EMIT app::UpdateCheck::instance().updateDialogRequested(9000, kSettingsBranch, u"9.0.0 <b>beta</b>"_s,
                                                              hostileMarkdown(pictures.baseUrl()), kDownload);
    ASSERT_TRUE(test::runUntil([&] { return (dialog = inBranch(u"updateDialog"_s)) != nullptr; }, 5s));
    ASSERT_NE(shown(u"updateOpen"_s, dialog), nullptr);
    EXPECT_TRUE(waitForText(dialog, u"updateVersion"_s, u"Version 9.0.0 <b>beta</b>"_s));
    QQuickItem* text = findItem(dialog, u"updateMessage"_s);
    ASSERT_NE(text, nullptr);
    const QString html = text->property("text").toString();
    EXPECT_FALSE(html.contains(u"<img"_s, Qt::CaseInsensitive)) << "a picture stays in the message";
    EXPECT_FALSE(html.contains(u"<script"_s, Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(u"<iframe"_s, Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(u"https://example.invalid/notes"_s));
    // Long words and lines wrap inside the message's width.
    EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 1);
    const QRectF panel = sceneRectOf(text);
    EXPECT_GE(panel.left(), 0);
    EXPECT_LE(panel.right(), window->width());
    shoot(u"update-hostile-markdown-420-dark"_s);
    // Scrolled to its end, the dialog still shows its buttons.
    QQuickItem* flick = text->parentItem()->parentItem()->parentItem();
    ASSERT_TRUE(flick->inherits("QQuickFlickable"));
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    shoot(u"update-hostile-markdown-end-420-dark"_s);
    EXPECT_TRUE(waitForRest(window, findItem(dialog, u"updateLater"_s)));
    click(window, findItem(dialog, u"updateLater"_s));
    ASSERT_TRUE(test::runUntil([&] { return inBranch(u"updateDialog"_s) == nullptr; }, 3s));
    // Nothing was fetched for the pictures, the frame or the script.
    test::runUntil([] { return false; }, 500ms);
    EXPECT_TRUE(pictures.requests().empty()) << pictures.requests().front().path.toStdString();
}

}  // namespace
}  // namespace tunora::e2e
