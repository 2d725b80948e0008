#pragma once

// BackupStorageCubit: the holder of the backup and restore page. It fills a
// backup document with the parts the user ticked and hands it to file
// storage (FileStorage in sl()) to save or to share, and has file storage
// restore a backup the user picks. Each outcome is published once, as the
// state's result; the next publish carries none.
//
// State (PageCubit's Success): appFolder (the settings' stored "APP_FOLDER", else
// file storage's base folder), followed while the page is open, and the
// result of the last action with its text (the saved file's path, the
// share's result). Error when "SETTINGS" or file storage is missing.
//
// Outcomes, each with the message the page shows (message()):
// - a backup that file storage saved or shared: BackupSuccess with its
//   text, the saved file's path or where the shared file went; one that
//   gave no text, or failed (a part's box not open, a file that cannot be
//   written, a share that broke): BackupFailure; a share the user
//   dismissed: no result (nothing to report);
// - a restore that completed: RestoreSuccess (its message tells when
//   settings that would break the music client were left out); one whose
//   file was refused: RestoreFailure with the reason in its message (not a
//   backup, cut short, damaged, a pipe, a device, ...); one that failed
//   writing (a part may be restored already): RestoreFailure; a cancelled
//   file dialog: no result (a cancel is no failure);
// - a restore asked for while one runs is ignored: the one file dialog and
//   the one restore at a time.
// Nothing publishes once the holder is closed. A restore whose page has
// gone before its file was checked writes nothing and says so in a bottom
// message; one whose page went while it wrote runs to its end and shows
// its outcome in a bottom message, as the page would have.

#include "app/holders/page_cubit.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tunora::services {
class BoxFollower;
class FileStorage;
}  // namespace tunora::services

namespace tunora::app {

class BackupStorageCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString appFolder READ appFolder NOTIFY stateChanged)
    Q_PROPERTY(Result result READ result NOTIFY stateChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)

  public:
    enum class Result { None, BackupSuccess, BackupFailure, RestoreSuccess, RestoreFailure };
    Q_ENUM(Result)

    explicit BackupStorageCubit(QObject* parent = nullptr);
    ~BackupStorageCubit() override;

    QString appFolder() const { return appFolder_; }
    Result result() const { return result_; }
    QString resultText() const { return resultText_; }
    // The text the page shows for the result; empty with None.
    QString message() const { return message_; }
    bool restoring() const { return restoring_; }

    // The selector's rows, in order: "Favourites", "Playlists", "Settings",
    // "Song History", "Downloads".
    Q_INVOKABLE static QStringList partLabels();

    // `action`: "Save" saves, anything else shares. `parts`: lower-cased
    // labels ("favourites", "playlists", "settings", "song history",
    // "downloads"); unknown names are left out.
    Task<> backupTask(QString action, QStringList parts);
    Task<> restoreTask();

    Q_INVOKABLE void backup(const QString& action, const QStringList& parts);
    Q_INVOKABLE void restore();

  Q_SIGNALS:
    void restoringChanged();

  protected:
    void closing() override;

  private:
    QString readAppFolder() const;
    void publishResult(Result result, QString text = {}, QString message = {});
    void stopListening();

    services::FileStorage* storage_ = nullptr;
    std::unique_ptr<services::BoxFollower> appFolderFollower_;

    QString appFolder_;
    Result result_ = Result::None;
    QString resultText_;
    QString message_;
    bool restoring_ = false;
};

}  // namespace tunora::app
