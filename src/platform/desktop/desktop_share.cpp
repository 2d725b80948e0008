/*
 * Lets the user save bytes to a file, copy a link or choose a file to open. Both file operations
 * set up a QFileDialog and hand it to runDialog, which awaits its end and gives a path or nothing.
 * The bytes are written only after that, while a link goes to the clipboard with no dialog and no
 * wait.
 */
#include "platform/desktop/desktop_share.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QSaveFile>
#include <QWindow>

#include <memory>

namespace tunora {

namespace {

using namespace Qt::Literals::StringLiterals;

// Deletion waits for the event loop, since a coroutine resumed from the dialog's own signal would
// otherwise destroy the dialog while it is still emitting.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
using DialogPointer = std::unique_ptr<QFileDialog, LaterDeleter>;

// The cast also gives null when there is no application object at all, so that case throws too.
void requireWidgets() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        throw ShareError(u"File dialogs need a QApplication"_s);
    }
}

// The dialog's chosen file, or nothing when it was cancelled. The dialog
// stands over the window that had the focus, and that window takes the
// focus back when it closes: the dialog is a widget window of its own, and
// closing it would otherwise leave no window of the program active.
Task<std::optional<QString>> runDialog(DialogPointer dialog) {
    // A QPointer, because the window may be destroyed while the dialog is open; it then reads as
    // null below.
    const QPointer<QWindow> owner = QGuiApplication::focusWindow();
    // Made before open(), so that the dialog cannot finish before there is something to wait on.
    auto finished = nextSignal(dialog.get(), &QDialog::finished);
    if (owner != nullptr) {
        // winId() forces the native window into being; until then windowHandle() may be null and
        // there is nothing to set the parent on.
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle(); handle != nullptr) {
            handle->setTransientParent(owner);
        }
    }
    dialog->open();
    const auto result = co_await std::move(finished);
    if (owner != nullptr && owner->isVisible()) {
        owner->requestActivate();
    }
    // A wait that ends without a result counts as a cancel. The check for an empty list must come
    // before constFirst() below, which needs an element.
    if (!result || std::get<0>(*result) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

}  // namespace

Task<QString> DesktopShareInterface::shareFile(QByteArray bytes, QString fileName) {
    const SharedFile shared = co_await shareFileTo(std::move(bytes), std::move(fileName));
    co_return shared.result;
}

// The arguments are taken by value because the bytes are used after the wait, when the caller's
// own may be gone.
Task<SharedFile> DesktopShareInterface::shareFileTo(QByteArray bytes, QString fileName) {
    requireWidgets();
    DialogPointer dialog(new QFileDialog(nullptr, u"Save"_s, QDir::homePath()));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(fileName);
    const std::optional<QString> target = co_await runDialog(std::move(dialog));
    if (!target) {
        co_return SharedFile{kShareDismissed, QString()};
    }
    // QSaveFile writes to a temporary file and puts it in the target's place on commit(), so an
    // existing file keeps its content if any step fails. A short write counts as a failure and is
    // never committed.
    QSaveFile file(*target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw ShareError(u"Could not write "_s + *target + u": "_s + file.errorString());
    }
    co_return SharedFile{kShareSuccess, *target};
}

Task<QString> DesktopShareInterface::shareLink(QString link) {
    // Checked before the clipboard is touched: with a plain QCoreApplication the cast gives null
    // and the call throws.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr || QGuiApplication::clipboard() == nullptr) {
        throw ShareError(u"The clipboard needs a QGuiApplication"_s);
    }
    QGuiApplication::clipboard()->setText(link);
    co_return kShareSuccess;
}

Task<std::optional<QString>> DesktopFilePicker::pickFile(QString startFolder,
                                                         QStringList extensions) {
    requireWidgets();
    QStringList patterns;
    // Extensions come without their dot: "mp3" and "flac" make the filter "Files (*.mp3 *.flac)".
    for (const QString& extension : extensions) {
        patterns.append(u"*."_s + extension);
    }
    DialogPointer dialog(new QFileDialog(nullptr, u"Open"_s, startFolder,
                                         u"Files ("_s + patterns.join(u' ') + u")"_s));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    co_return co_await runDialog(std::move(dialog));
}

}  // namespace tunora
