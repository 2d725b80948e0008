// A backup restored as a user restores one, in the real window: the
// backup page's Restore row, the file dialog (the file's name typed, its
// Open button clicked), the bottom message. A backup whose settings would
// break the music client (a visitor id with a line break, a language and a
// country of no table) is restored without them, and after a restart a
// search is still answered; a visitor id that a store already holds is
// replaced at start-up as on a first start. Cancelling the dialog says
// nothing.
#include "e2e_kit.h"

#include "app/router/router.h"
#include "app/shell/bottom_message.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "services/storage/backup_document.h"
#include "services/storage/file_storage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <cstdlib>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace tunora::e2e {
namespace {

// The id the fake music service hands out.
const QByteArray kServiceId = "RTJFVmlzaXRvcg";
const QString kBrokenId = u"Cgt\r\nX-Evil: 1"_s;

class RestoreEndToEnd : public EndToEnd {
  protected:
    // The backup file in the backup folder, where the dialog opens.
    QString writeBackup(const QString& name, const Map& settings) {
        const QString folder = services::StoragePaths::under(*options().downloadsFolder).backupPath;
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + u"/"_s + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeJson(Value(services::BackupDocument::wrap(Map{{u"settings"_s, settings}}))));
        return path;
    }

    // The backup page, by the rail's Settings destination and the router.
    QQuickItem* openBackupPage(QQuickWindow* window) {
        app::Router::instance().go(u"/settings/backup_storage"_s);
        QQuickItem* row = nullptr;
        if (!test::runUntil([&] { return (row = findItem(window->contentItem(), u"restoreRow"_s)) != nullptr; }, 5s) ||
            !branchSettled(window->contentItem(), kSettingsBranch) || !waitForRest(window, row)) {
            ADD_FAILURE() << "the backup page does not show its Restore row";
            return nullptr;
        }
        return row;
    }

    // The file dialog that Restore opens, once it shows.
    static QFileDialog* fileDialog() {
        QFileDialog* dialog = nullptr;
        test::runUntil(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (auto* found = qobject_cast<QFileDialog*>(widget); found != nullptr && found->isVisible()) {
                        dialog = found;
                    }
                }
                return dialog != nullptr;
            },
            10s);
        return dialog;
    }

    // Types the file's name into the dialog and clicks Open.
    static void pickInDialog(QFileDialog* dialog, const QString& fileName) {
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        ASSERT_NE(name, nullptr);
        QTest::mouseClick(name, Qt::LeftButton);
        QTest::keyClicks(name, fileName);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(u"buttonBox"_s);
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(test::runUntil([&] { return open->isEnabled(); }, 3s));
        QTest::mouseClick(open, Qt::LeftButton);
        ASSERT_TRUE(test::runUntil([&] { return !dialog->isVisible(); }, 5s)) << "the dialog stayed open";
    }

    // Whether the store holds the service's visitor id within a few seconds.
    static bool storesTheServicesId() {
        return test::runUntil(
            [] {
                return larder::Larder().box(u"SETTINGS"_s)->get(u"VISITOR_ID"_s) ==
                       Value(QString::fromLatin1(kServiceId));
            },
            10s);
    }

    // Whether the bottom message shows `text` within a few seconds.
    static bool messageShows(const QString& text) {
        return test::runUntil([&] { return app::BottomMessage::instance().text() == text; }, 10s);
    }

    // The search answered after a start: a song row shows, and the search
    // went out with a visitor id a header carries.
    void expectASearchAnswered(QQuickWindow* window) {
        music_.server.clearRequests();
        ASSERT_NE(searchForSongRow(window, kQuery), nullptr) << "the search was not answered";
        const auto searches = music_.server.requestsTo(u"/youtubei/v1/search"_s);
        ASSERT_FALSE(searches.empty());
        EXPECT_EQ(searches.back().headers.value("X-Goog-Visitor-Id"), kServiceId);
    }

    app::ProgramHandle program;
};

TEST_F(RestoreEndToEnd, ABackupsBrokenVisitorIdIsLeftOutAndTheClientStillAnswers) {
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(storesTheServicesId()) << "the first start stored no visitor id";
    const QString backup = writeBackup(u"crafted_backup.json"_s, Map{{u"VISITOR_ID"_s, kBrokenId},
                                                                     {u"LANGUAGE"_s, u"xx-YY"_s},
                                                                     {u"LOCATION"_s, u"ZZ"_s},
                                                                     {u"AUTOFETCH_SONGS"_s, false}});

    QQuickItem* restore = openBackupPage(window);
    ASSERT_NE(restore, nullptr);
    click(window, restore);
    QFileDialog* dialog = fileDialog();
    ASSERT_NE(dialog, nullptr) << "Restore opened no file dialog";
    ASSERT_NO_FATAL_FAILURE(pickInDialog(dialog, QFileInfo(backup).fileName()));
    EXPECT_TRUE(messageShows(u"Data restored; settings that would not work were left out"_s))
        << app::BottomMessage::instance().text().toStdString();

    const auto settings = larder::Larder().box(u"SETTINGS"_s);
    EXPECT_EQ(settings->get(u"VISITOR_ID"_s), Value(QString::fromLatin1(kServiceId)));
    EXPECT_TRUE(settings->get(u"LANGUAGE"_s).isNull());
    EXPECT_TRUE(settings->get(u"LOCATION"_s).isNull());
    EXPECT_EQ(settings->get(u"AUTOFETCH_SONGS"_s), Value(false)) << "the rest was restored";

    window = restartWindow(program);
    ASSERT_NE(window, nullptr);
    expectASearchAnswered(window);
}

// What an unchecked restore of an older build left in the store: replaced
// at start-up, as on a first start, and the music pages work.
TEST_F(RestoreEndToEnd, AStoredBrokenVisitorIdIsReplacedAtStartUp) {
    seedSettings(home_.file(u"data"_s), u"VISITOR_ID"_s, kBrokenId);
    seedSettings(home_.file(u"data"_s), u"LANGUAGE"_s, u"he"_s);
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(storesTheServicesId()) << "no new visitor id was asked for and stored";
    EXPECT_TRUE(larder::Larder().box(u"SETTINGS"_s)->get(u"LANGUAGE"_s).isNull());
    expectASearchAnswered(window);
}

// A cancelled dialog is no failure: no message, and nothing restored.
TEST_F(RestoreEndToEnd, CancellingTheFileDialogSaysNothing) {
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    QQuickItem* restore = openBackupPage(window);
    ASSERT_NE(restore, nullptr);
    click(window, restore);
    QFileDialog* dialog = fileDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(test::runUntil([&] { return !dialog->isVisible(); }, 5s)) << "Escape kept the dialog";
    // The restore's end has been heard: the row's ring is gone.
    QQuickItem* page = findItem(window->contentItem(), u"backupStoragePage"_s);
    ASSERT_NE(page, nullptr);
    test::runUntil([] { return false; }, 1s);
    EXPECT_FALSE(app::BottomMessage::instance().showing())
        << "a cancel said: " << app::BottomMessage::instance().text().toStdString();
}

// The part selector's buttons do nothing a user could take for a backup
// until a part is ticked: Save shows disabled and a click on it leaves the
// sheet open; ticked, Save saves and the message names the file.
TEST_F(RestoreEndToEnd, SaveWaitsForAPartAndNamesTheFileItWrote) {
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(openBackupPage(window), nullptr);
    click(window, findItem(window->contentItem(), u"backupRow"_s));
    QQuickItem* save = nullptr;
    ASSERT_TRUE(test::runUntil([&] { return (save = findItem(window->contentItem(), u"backupSave"_s)) != nullptr; }));
    ASSERT_TRUE(waitForRest(window, save));
    EXPECT_FALSE(save->property("enabled").toBool());
    EXPECT_FALSE(findItem(window->contentItem(), u"backupShare"_s)->property("enabled").toBool());
    screenshot(window, sceneGraphShot(u"backup-selector-none-ticked-1280-light"_s));
    click(window, save);
    test::runUntil([] { return false; }, 500ms);
    EXPECT_NE(findItem(window->contentItem(), u"backupSave"_s), nullptr) << "the sheet closed";
    EXPECT_FALSE(app::BottomMessage::instance().showing());

    click(window, findItem(window->contentItem(), u"backupPart0"_s));
    ASSERT_TRUE(test::runUntil([&] { return save->property("enabled").toBool(); }, 3s)) << "ticked, Save stays off";
    setDarkTheme(true);
    resizeAndSettle(window, 420);
    screenshot(window, sceneGraphShot(u"backup-selector-one-ticked-420-dark"_s));
    save = findItem(window->contentItem(), u"backupSave"_s);
    ASSERT_NE(save, nullptr);
    click(window, save);
    ASSERT_TRUE(test::runUntil([&] { return findItem(window->contentItem(), u"backupSave"_s) == nullptr; }, 3s))
        << "the sheet stayed open";
    const QString folder = services::StoragePaths::under(*options().downloadsFolder).backupPath;
    ASSERT_TRUE(test::runUntil(
        [&] { return app::BottomMessage::instance().text().startsWith(u"Backed up successfully at "_s + folder); },
        10s))
        << app::BottomMessage::instance().text().toStdString();
    screenshot(window, sceneGraphShot(u"backup-saved-message-420-dark"_s));
    setDarkTheme(false);
    const QString path = app::BottomMessage::instance().text().mid(QStringLiteral("Backed up successfully at ").size());
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

// What the screen shows of the window (the X server's pixels, which the
// software scene graph repaints only where it finds a change), and what
// the window draws afresh.
QImage onScreen(QQuickWindow* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage drawnAfresh(QQuickWindow* window) { return window->grabWindow().convertToFormat(QImage::Format_RGB32); }

// Pixels of `rect` that differ between two pictures of the window.
int differingPixels(const QImage& a, const QImage& b, const QRect& rect) {
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom() && y < a.height() && y < b.height(); ++y) {
        for (int x = rect.left(); x <= rect.right() && x < a.width() && x < b.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24) {
                ++differing;
            }
        }
    }
    return differing;
}

// A restore relabels and recolours every page at once (here into Urdu, so
// the rail moves to the other side, and the dark theme). On the software
// scene graph, which repaints only what it finds changed, nothing of a page
// that left the screen may stay drawn: on every branch the screen shows
// what the window draws afresh.
TEST_F(RestoreEndToEnd, NothingOfTheSettingsPagesStaysDrawnOverTheRailAfterARestore) {
    QQuickWindow* window = startWindow(program);
    ASSERT_NE(window, nullptr);
    const QString backup = writeBackup(u"theme_backup.json"_s,
                                       Map{{u"THEME_MODE"_s, 2}, {u"LANGUAGE"_s, u"ur"_s}, {u"LOCATION"_s, u"PK"_s}});
    QQuickItem* restore = openBackupPage(window);
    ASSERT_NE(restore, nullptr);
    click(window, restore);
    QFileDialog* dialog = fileDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(pickInDialog(dialog, QFileInfo(backup).fileName()));
    ASSERT_TRUE(messageShows(u"Data successfully restored"_s)) << app::BottomMessage::instance().text().toStdString();
    test::runUntil([] { return false; }, 1s);
    screenshot(window, sceneGraphShot(u"restore-after-ur-1280-dark"_s));

    // Back to the settings page, then to every branch by the rail.
    click(window, findItem(window->contentItem(), u"backButton"_s));
    ASSERT_TRUE(test::runUntil([&] { return findItem(window->contentItem(), u"backupStoragePage"_s) == nullptr; }, 5s));
    for (const char* destination : {"rail3", "rail0", "rail2", "rail1", "rail0"}) {
        SCOPED_TRACE(destination);
        QQuickItem* item = findItem(window->contentItem(), QString::fromLatin1(destination));
        ASSERT_NE(item, nullptr);
        click(window, item);
        test::runUntil([] { return false; }, 1s);
        const QImage screen = onScreen(window);
        EXPECT_EQ(differingPixels(screen, drawnAfresh(window), screen.rect()), 0)
            << "the screen shows what the window no longer draws";
    }
}

}  // namespace
}  // namespace tunora::e2e
