#pragma once

// The system share interface and the file picker: what the program needs of
// the desktop to hand a file or a link to the user and to let the user choose
// a file. Services take these interfaces; start-up hands in the desktop
// implementations (platform/desktop/desktop_share.h), tests the fakes
// (platform/share/fake_share.h).
//
// Error contract: a share that the user ends without choosing answers
// kShareDismissed; one that could not be carried out (the chosen file cannot
// be written, no desktop to show a dialog on) throws ShareError.

#include "platform/async/task.h"
#include "platform/core/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tunora {

// The result texts of a share.
inline const QString kShareSuccess = QStringLiteral("success");
inline const QString kShareDismissed = QStringLiteral("dismissed");

class ShareError : public Error {
  public:
    using Error::Error;
};

// What became of a shared file: the share's result text and, once the
// user took it, where it went (the path chosen, or the offered name where
// the share does not tell).
struct SharedFile {
    QString result;
    QString place;
};

class ShareInterface {
  public:
    virtual ~ShareInterface() = default;

    // Offers a file held in memory under `fileName` (a bare name, no folder).
    // kShareSuccess once the user has taken it, kShareDismissed when the user
    // declined.
    virtual Task<QString> shareFile(QByteArray bytes, QString fileName) = 0;
    // The same share, telling where the file went. By default the offered
    // name stands for the place; a share that knows better says so.
    virtual Task<SharedFile> shareFileTo(QByteArray bytes, QString fileName);
    // Offers a link; the same results.
    virtual Task<QString> shareLink(QString link) = 0;
};

class FilePicker {
  public:
    virtual ~FilePicker() = default;

    // One existing file picked by the user, starting in `startFolder` and
    // showing the files whose extension is one of `extensions` ("json",
    // without the dot); nothing when the user picked none.
    virtual Task<std::optional<QString>> pickFile(QString startFolder, QStringList extensions) = 0;
};

}  // namespace tunora
