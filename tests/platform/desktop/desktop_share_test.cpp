/*
 * Runs the desktop file picker and share interface against file dialogs that are answered in code.
 * Both calls wait for the dialog's outcome, so each test first arms whenDialogShows, whose timer
 * finds the visible dialog while the call is running and picks, saves or cancels. One arming
 * answers one dialog, and therefore has to be repeated before each call that opens another.
 */
#include "platform/desktop/desktop_share.h"

#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace tunora {
namespace {

using namespace Qt::Literals::StringLiterals;
using tunora::test::run;
using tunora::test::runUntil;
using namespace std::chrono_literals;

// Once the dialog is shown, hands it to `answer`.
void whenDialogShows(std::function<void(QFileDialog&)> answer) {
    // Has no parent and lives on the heap because this function returns before the dialog exists.
    // It deletes itself once a dialog has been found.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog != nullptr && dialog->isVisible()) {
                // Stopped before the answer runs, so that no later tick can answer again. Deletion
                // is deferred because the timer is still emitting its signal here.
                timer->stop();
                timer->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    timer->start(10);
}

TEST(DesktopFilePicker, GivesThePickedFileOrNothing) {
    const tunora::test::TempDir dir;
    const QString path = dir.file(u"backup.json"_s);
    tunora::test::writeFile(path, "{}");
    DesktopFilePicker picker;

    QStringList filters;
    whenDialogShows([&](QFileDialog& dialog) {
        // Copied out here, while the dialog is sure to exist; the check comes after the call has
        // ended.
        filters = dialog.nameFilters();
        dialog.selectFile(path);
        // QFileDialog makes accept() protected, but it is public in QDialog. The call is virtual,
        // so the file dialog's own handling still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(run(picker.pickFile(dir.path(), {u"json"_s})), std::optional(path));
    EXPECT_EQ(filters, QStringList{u"Files (*.json)"_s});

    whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(run(picker.pickFile(dir.path(), {u"json"_s})), std::nullopt);
}

// The window the user was in has the keyboard again once a dialog closes,
// whether it was answered or cancelled.
TEST(DesktopFilePicker, GivesTheFocusBackToTheWindowItStoodOver) {
    const tunora::test::TempDir dir;
    QWindow window;
    window.resize(400, 300);
    window.show();
    window.requestActivate();
    // Activation is up to the window system and arrives later. Without the focus at the start, the
    // checks for its return would mean nothing.
    ASSERT_TRUE(runUntil([&] { return QGuiApplication::focusWindow() == &window; }, 5s));

    DesktopFilePicker picker;
    QWindow* dialogWindow = nullptr;
    QWindow* standsOver = nullptr;
    whenDialogShows([&](QFileDialog& dialog) {
        dialogWindow = dialog.windowHandle();
        // Read while the dialog is open; afterwards only the address is compared. The transient
        // parent is what ties the dialog to the window below it.
        standsOver = dialogWindow != nullptr ? dialogWindow->transientParent() : nullptr;
        dialog.reject();
    });
    EXPECT_EQ(run(picker.pickFile(dir.path(), {u"json"_s})), std::nullopt);
    EXPECT_EQ(standsOver, &window);
    EXPECT_TRUE(runUntil([&] { return QGuiApplication::focusWindow() == &window; }, 5s))
        << "the focus is on " << (QGuiApplication::focusWindow() ? "another window" : "no window");

    DesktopShareInterface share;
    whenDialogShows([&](QFileDialog& dialog) {
        dialog.selectFile(dir.file(u"saved.json"_s));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(run(share.shareFile("{}", u"saved.json"_s)), u"success"_s);
    EXPECT_TRUE(runUntil([&] { return QGuiApplication::focusWindow() == &window; }, 5s));
}

TEST(DesktopShareInterface, SavesTheFileWhereTheUserChose) {
    const tunora::test::TempDir dir;
    const QString target = dir.file(u"chosen.json"_s);
    DesktopShareInterface share;

    whenDialogShows([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        dialog.selectFile(target);
        static_cast<QDialog&>(dialog).accept();
    });
    // The suggested name differs from the chosen one, so finding the content at the target shows
    // that the user's choice decides.
    EXPECT_EQ(run(share.shareFile("{\"a\":1}", u"20250314_153045_backup.json"_s)), u"success"_s);
    EXPECT_EQ(tunora::test::readFile(target), "{\"a\":1}");

    whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(run(share.shareFile("x", u"b.json"_s)), u"dismissed"_s);

    // No dialog answer is armed for this call: a link goes to the clipboard without asking the
    // user.
    EXPECT_EQ(run(share.shareLink(u"https://example.invalid/x"_s)), u"success"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://example.invalid/x"_s);
}

}  // namespace
}  // namespace tunora
