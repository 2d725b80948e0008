#pragma once

// FileStorage: the program's folders and every plain file it writes besides
// the store's: the audio files of downloaded songs and the backups. It also
// restores a backup into the store.
//
//   <Downloads>/Tunora            StoragePaths::basePath
//   <Downloads>/Tunora/Back Up    StoragePaths::backupPath   yyyyMMdd_HHmmss_backup.json
//   <Downloads>/Tunora/Music      StoragePaths::musicPath    <title>.m4a (music_file_name.h)
//
// initialise() computes the paths and makes the folders once at start-up;
// every FileStorage reads those process-wide paths. Files are written whole
// through a temporary file renamed into place, flushed to disk, so a crash
// leaves the old file or the new one, never a torn one.
//
// Error contract: construction before initialise() throws ProgramError.
// initialise() throws FileStorageError when there is no Downloads folder or
// a folder cannot be made. saveMusic() answers nothing when the file cannot
// be written, and throws ProgramError for a song without a text "title".
// saveBackUp() throws FileStorageError, the JSON writer's JsonError or the
// share interface's ShareError. loadBackup() throws FileSystemError,
// JsonError or BackupError for a file it cannot read or restore, before
// anything is written, FileStorageError when the storage goes while the
// file is checked (nothing is written then either), and the first failed
// write of the restore (after every write it started has ended).
//
// Threads: everything runs on the window's thread but the reading, parsing
// and checking of a picked backup, which runs on a worker thread of its own
// (it can take a large part of a second). The worker touches only the file
// and the values it makes, which it hands back whole; the boxes are written
// on the window's thread. The storage's destructor waits for a worker still
// running.

#include "platform/async/task.h"
#include "platform/core/error.h"
#include "platform/share/share.h"
#include "platform/value/value.h"
#include "services/settings/settings_manager.h"
#include "services/storage/backup_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::devuduv {
class YTClient;
}

namespace tunora::services {

class LibraryService;

class FileStorageError : public Error {
  public:
    using Error::Error;
};

struct StoragePaths {
    QString basePath;
    QString backupPath;
    QString musicPath;

    // The paths under a Downloads folder.
    static StoragePaths under(const QString& downloadsFolder);
};

// What a restore writes through, besides the boxes it writes itself.
// Each must outlive the FileStorage.
struct BackupTargets {
    SettingsManager* settings = nullptr;
    LibraryService* library = nullptr;
    // Its request headers are rebuilt after the settings are restored.
    devuduv::YTClient* client = nullptr;
};

// Why a picked file was not restored, each with a message of its own.
enum class BackupRefusal {
    None,
    NotABackup,  // not JSON, not a JSON object, or neither our name nor type
    CutShort,    // JSON that ends before its last value does (or nothing at all)
    Damaged,     // our document, but "data" or a part of it of the wrong kind
    APipe,       // a FIFO
    ADevice,     // a character or block device
    NotAFile,    // a folder, a socket: anything else that is no regular file
    TooLarge,    // over FileStorage::kMaxBackupBytes
    Unreadable,  // missing, or not readable by this user
};

// A picked backup file that is refused as a file (what it is, its size):
// the BackupError with its kind.
class BackupFileError : public BackupError {
  public:
    BackupFileError(BackupRefusal refusal, const QString& message)
        : BackupError(message), refusal_(refusal) {}
    BackupRefusal refusal() const { return refusal_; }

  private:
    BackupRefusal refusal_;
};

// How a restore asked of FileStorage::restoreBackup() ended.
struct RestoreReport {
    enum class Outcome {
        Restored,   // written; `leftOut` names the settings that were not
        NotPicked,  // the file dialog was cancelled: nothing to say
        Refused,    // nothing written, for `refusal`
        NotWanted,  // its asker no longer wanted it once the file was checked
    };
    Outcome outcome = Outcome::NotPicked;
    BackupRefusal refusal = BackupRefusal::None;
    // With Refused: the failure as it was thrown (its text names the file).
    std::exception_ptr error;
    // With Restored: the backup's settings that were left out, and why
    // (settingFault()); everything else of the backup was written.
    std::vector<SettingFault> leftOut;
};

struct FileStorageOptions {
    // The local time that names a backup.
    std::function<QDateTime()> now = &QDateTime::currentDateTime;
};

class FileStorage {
  public:
    using Options = FileStorageOptions;

    // Computes the paths under `downloadsFolder` (empty: the user's Downloads
    // folder from QStandardPaths) and makes the backup and music folders
    // with their parents. Start-up calls it once; tests call it with a
    // folder of their own.
    static Task<> initialise(QString downloadsFolder = {});
    static bool isInitialised();

    // The share interface and the file picker must outlive the storage.
    FileStorage(ShareInterface& share, FilePicker& picker, BackupTargets targets,
                Options options = {});
    // A restore whose backup is still being checked fails with
    // FileStorageError, at once, and touches nothing of the storage after.
    ~FileStorage();
    FileStorage(const FileStorage&) = delete;
    FileStorage& operator=(const FileStorage&) = delete;

    const StoragePaths& storagePaths() const { return storagePaths_; }

    // Always true: this platform asks for no storage permission.
    Task<bool> requestPermissions() const;

    // Writes the audio under the song's file name in the music folder and
    // gives the file's absolute path; nothing when it cannot be written.
    Task<std::optional<QString>> saveMusic(QByteArray bytes, Map song) const;
    // Writes the document (compact JSON) in the backup folder under the time
    // stamp; a backup of the same second is replaced. Gives the file's
    // absolute path.
    Task<QString> saveBackUp(Map document) const;
    // Offers the document to the share interface under the time-stamped
    // name; nothing is written here. Gives the share's result text.
    Task<QString> shareBackUp(Map document) const;
    // The same share, telling where the file went (SharedFile).
    Task<SharedFile> shareBackUpFile(Map document) const;
    // The largest backup file loadBackup() reads.
    static constexpr qint64 kMaxBackupBytes = 64 * 1024 * 1024;

    // Lets the user pick a ".json" file in the backup folder and restores it:
    // settings (then the client's headers), favourites, playlists, song
    // history, downloads. A restore merges: entries of the document replace
    // those of the same key, others stay. True when a document was accepted
    // and restored; false when no file was picked or it is not a backup.
    //
    // The picked file is outside input: only a regular file (after links)
    // of at most kMaxBackupBytes is read, and it is never waited on (a FIFO
    // or a device is refused with BackupError). The document is outside
    // text too: "DEVUDUV_AUTH" is never restored, and a download record
    // comes back neither running nor waiting ("DOWNLOADING" and "QUEUED"
    // become "DELETED"), keeps its "path" only while that keeps the rule of
    // songFile() (a "DOWNLOADED" one without it becomes "DELETED"); a
    // favourite, a history entry and a download name the video id they are
    // stored under.
    //
    // The file is read, parsed and checked off the window's thread; then
    // `stillWanted` (when given) is asked once, on the window's thread, and
    // a false answer ends the restore with false before anything is
    // written. From the first write on, the restore runs to its end.
    //
    // A backup's "VISITOR_ID", "LANGUAGE" and "LOCATION" are stored only
    // when settingFault() finds nothing wrong with them: one that would
    // break the music client is left out, and the rest is restored.
    Task<bool> loadBackup(std::function<bool()> stillWanted = {}) const;
    // The same restore, telling how it ended: a cancelled dialog, a file
    // refused and why, an asker that no longer wanted it, or the restore
    // done with the settings it left out. Throws what loadBackup() throws
    // once writing has begun (a failed write) and FileStorageError when the
    // storage goes during the check; a refused file is a report, not a
    // throw.
    Task<RestoreReport> restoreBackup(std::function<bool()> stillWanted = {}) const;

    // The one rule for a song's file, kept by playing, checking, deleting
    // and restoring alike: with links and ".." resolved, `path` must name a
    // regular file inside the music folder. Gives the resolved path, or
    // nothing (no file there, or a path outside the rule: a record restored
    // from a backup can name any path). Nothing before initialise().
    static std::optional<QString> songFile(const QString& path);
    // The same rule against the music folder's canonical path (nothing
    // when it is empty); reads no state of the storage, so any thread may
    // call it.
    static std::optional<QString> songFileIn(const QString& path, const QString& canonicalMusic);

    // Where a download record's file is: its "path" when that keeps the
    // rule of songFile(); else, when the last part of that path (after a
    // slash or a backslash) is a file name the music file naming gives the
    // record's "title", the file of that name in the music folder as it is
    // now, when it keeps the rule (the data folder moved, or the record was
    // restored into another install). Only that plain name is looked up;
    // nothing else of the path is opened. Nothing otherwise, and before
    // initialise().
    static std::optional<QString> downloadedFile(const Value& record);
    // The same against the music folder's canonical path; any thread.
    static std::optional<QString> downloadedFileIn(const Value& record,
                                                   const QString& canonicalMusic);

    // Deletes the file at `path` when it keeps the rule of songFile();
    // anything else stays, with a warning. Whether it deleted the file.
    bool deleteMusicFile(const QString& path) const;

    // The folder, made with its missing parents; FileStorageError otherwise.
    static QString getDirectory(const QString& path);

  private:
    // One picked backup read and checked on a worker thread (the .cpp).
    struct BackupCheck;

    QString backupFileName() const;
    Task<> restore(BackupDocument::Restore parts, std::vector<SettingFault>& leftOut) const;

    ShareInterface& share_;
    FilePicker& picker_;
    BackupTargets targets_;
    Options options_;
    const StoragePaths& storagePaths_;
    // The checks running, kept so the destructor can end them. Window's
    // thread only.
    mutable std::vector<std::shared_ptr<BackupCheck>> checks_;
};

}  // namespace tunora::services
