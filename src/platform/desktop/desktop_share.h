#pragma once

// The desktop share interface and file picker, on Qt's file dialogs. Qt shows
// the platform's own dialog where its platform theme has one (the desktop
// portal, GTK), else its own; either way the dialog is window-modal and
// awaited, never run in a nested event loop.
//
// A file is "shared" by a save dialog: the user picks where the bytes go.
// A link is put on the clipboard, which succeeds at once.
//
// Both need the application object to be a QApplication (a QGuiApplication
// with widgets); the clipboard needs at least a QGuiApplication. Without one
// the calls throw ShareError instead of aborting.

#include "platform/share/share.h"

namespace tunora {

class DesktopShareInterface : public ShareInterface {
  public:
    // kShareSuccess once the bytes are on disk where the user chose;
    // kShareDismissed when the dialog is cancelled. A file that cannot be
    // written throws ShareError (nothing half-written is left).
    Task<QString> shareFile(QByteArray bytes, QString fileName) override;
    // The same, with the path the user chose as the place.
    Task<SharedFile> shareFileTo(QByteArray bytes, QString fileName) override;
    Task<QString> shareLink(QString link) override;
};

class DesktopFilePicker : public FilePicker {
  public:
    Task<std::optional<QString>> pickFile(QString startFolder, QStringList extensions) override;
};

}  // namespace tunora
