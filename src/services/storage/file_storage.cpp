#include "services/storage/file_storage.h"

#include "devuduv/client/client.h"
#include "larder/larder.h"
#include "platform/fs/random_access_file.h"
#include "platform/json/json.h"
#include "services/core/service_support.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"
#include "services/storage/music_file_name.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

StoragePaths gPaths;
bool gInitialised = false;

// A path or a link of that name is there (a dangling link counts: the name
// is taken).
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Writes the bytes through a temporary file renamed over `path` and synced;
// the error text, or nothing.
std::optional<QString> writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

// The picked backup's bytes. Opened without waiting (a FIFO with no writer
// would hold the event loop) and read only when it is a regular file, after
// links, of at most `cap` bytes: a device such as /dev/zero never ends.
QByteArray readBackupFile(const QString& path, qint64 cap) {
    const QByteArray native = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw FileSystemError(u"Cannot open the backup"_s, path, errno);
    }
    const std::unique_ptr<int, void (*)(int*)> closing(&fd, [](int* open) { ::close(*open); });
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        throw FileSystemError(u"Cannot read the backup"_s, path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throw BackupError(u"The backup "_s + path + u" is not a regular file"_s);
    }
    const QString tooLarge = u"The backup "_s + path + u" is larger than "_s +
                             QString::number(cap / (1024 * 1024)) + u" MiB"_s;
    if (st.st_size > cap) {
        throw BackupError(tooLarge);
    }
    // The size may have changed since: read to the end, never past the cap.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > cap) {
                throw BackupError(tooLarge);
            }
            bytes.resize(std::min<qsizetype>(filled * 2 + 4096, qsizetype(cap) + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw FileSystemError(u"Cannot read the backup"_s, path, errno);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    if (filled > cap) {
        throw BackupError(tooLarge);
    }
    bytes.truncate(filled);
    return bytes;
}

// A record kept under a video id (a favourite, a history entry, a
// download) names that id, whatever the backup wrote in its place.
Map underItsVideoId(const QString& videoId, const Map& record) {
    Map restored = copyOf(record);
    restored.insert(u"videoId"_s, videoId);
    return restored;
}

Map underTheirVideoIds(const Map& records) {
    Map restored = Map::withCapacity(records.size());
    for (const Map::Entry& entry : records) {
        restored.insert(entry.first, underItsVideoId(entry.first, entry.second.toMap()));
    }
    return restored;
}

// A history entry as a restore stores it: its play count is a number, as
// every later play's update needs (it refuses a record whose count is not);
// a backup's other value for it counts as the one play it records.
Map restoredHistory(const Map& records) {
    Map restored = underTheirVideoIds(records);
    for (const Map::Entry& entry : records) {
        const Value& plays = entry.second.toMap().value(u"plays"_s);
        const bool number =
            plays.isInteger() || (plays.isDouble() && std::isfinite(plays.toDouble()));
        if (!number) {
            Map record = restored.value(entry.first).toMap();
            record.insert(u"plays"_s, 1);
            restored.insert(entry.first, std::move(record));
        }
    }
    return restored;
}

// A download record as a restore stores it. No transfer of this run belongs
// to a record from a backup, so it is neither running nor waiting; its
// "path" is outside text and stays only while it keeps the song-file rule.
Map restoredDownload(const QString& videoId, const Map& record) {
    const QString status = record.value(u"status"_s).textOr();
    Map restored = underItsVideoId(videoId, record);
    const Value& path = record.value(u"path"_s);
    const bool file = path.isText() && FileStorage::songFile(path.toText()).has_value();
    if (!file) {
        restored.remove(u"path"_s);
    }
    const bool downloaded = status == u"DOWNLOADED"_s && file;
    if (!downloaded) {
        restored.insert(u"status"_s, u"DELETED"_s);
    }
    return restored;
}

Map restoredDownloads(const Map& records) {
    Map restored = Map::withCapacity(records.size());
    for (const Map::Entry& entry : records) {
        restored.insert(entry.first, restoredDownload(entry.first, entry.second.toMap()));
    }
    return restored;
}

// Starts the put of `entries` into the box, in order, as one batch without
// waiting: one append and one pass of the box's listeners, however many
// records a backup holds.
void startPuts(const QString& boxName, const Map& entries, std::vector<Task<>>& started) {
    const std::shared_ptr<larder::Box> box = larder::Larder().box(boxName);
    larder::BoxEntries batch;
    batch.reserve(static_cast<std::size_t>(entries.size()));
    for (const Map::Entry& entry : entries) {
        batch.emplace_back(entry.first, entry.second);
    }
    started.push_back(box->putAll(std::move(batch)));
}

}  // namespace

StoragePaths StoragePaths::under(const QString& downloadsFolder) {
    const QString base = QDir(downloadsFolder).filePath(u"Tunora"_s);
    return {QDir::cleanPath(base), QDir(base).filePath(u"Back Up"_s),
            QDir(base).filePath(u"Music"_s)};
}

Task<> FileStorage::initialise(QString downloadsFolder) {
    if (downloadsFolder.isEmpty()) {
        downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (downloadsFolder.isEmpty()) {
            throw FileStorageError(u"There is no Downloads folder"_s);
        }
    }
    gPaths = StoragePaths::under(QDir(downloadsFolder).absolutePath());
    getDirectory(gPaths.backupPath);
    getDirectory(gPaths.musicPath);
    gInitialised = true;
    co_return;
}

bool FileStorage::isInitialised() { return gInitialised; }

FileStorage::FileStorage(ShareInterface& share, FilePicker& picker, BackupTargets targets,
                         Options options)
    : share_(share),
      picker_(picker),
      targets_(targets),
      options_(std::move(options)),
      storagePaths_(gPaths) {
    if (!gInitialised) {
        throw ProgramError(
            u"file Storage is Not Initialised. try calling `await FileStorage.initialise()`"_s);
    }
}

QString FileStorage::getDirectory(const QString& path) {
    if (!QDir().mkpath(path)) {
        throw FileStorageError(u"Could not make the folder "_s + path);
    }
    return path;
}

Task<bool> FileStorage::requestPermissions() const { co_return true; }

Task<std::optional<QString>> FileStorage::saveMusic(QByteArray bytes, Map song) const {
    const Value& title = song.value(u"title"_s);
    if (!title.isText()) {
        throw ProgramError(u"A song without a title cannot be saved"_s);
    }
    const QString clean = cleanMusicTitle(title.toText());
    if (!co_await requestPermissions()) {
        co_return std::nullopt;
    }
    try {
        const QDir folder(getDirectory(storagePaths_.musicPath));
        const QString name = freeMusicFileName(clean, [&folder](const QString& candidate) {
            return present(folder.filePath(candidate));
        });
        const QString path = folder.absoluteFilePath(name);
        // The cleaned name holds no separator and no dot run: it stays here.
        if (QFileInfo(path).absolutePath() != folder.absolutePath()) {
            co_return std::nullopt;
        }
        if (const std::optional<QString> error = writeWhole(path, bytes)) {
            qWarning().noquote() << u"Saving "_s + path + u" failed: "_s + *error;
            co_return std::nullopt;
        }
        co_return path;
    } catch (const FileStorageError& error) {
        qWarning().noquote() << error.message();
    }
    co_return std::nullopt;
}

std::optional<QString> FileStorage::songFile(const QString& path) {
    if (!gInitialised || path.isEmpty()) {
        return std::nullopt;
    }
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(gPaths.musicPath).canonicalFilePath();
    if (resolved.isEmpty() || folder.isEmpty() || !resolved.startsWith(folder + u'/') ||
        !QFileInfo(resolved).isFile()) {
        return std::nullopt;
    }
    return resolved;
}

bool FileStorage::deleteMusicFile(const QString& path) const {
    if (path.isEmpty() || !present(path)) {
        return false;  // nothing there
    }
    const std::optional<QString> resolved = songFile(path);
    if (!resolved) {
        qWarning().noquote() << u"Not deleting "_s + path + u": not a file in "_s +
                                    storagePaths_.musicPath;
        return false;
    }
    if (!QFile::remove(*resolved)) {
        qWarning().noquote() << u"Could not delete "_s + *resolved;
        return false;
    }
    return true;
}

QString FileStorage::backupFileName() const {
    return options_.now().toString(u"yyyyMMdd_HHmmss"_s) + u"_backup.json"_s;
}

Task<QString> FileStorage::saveBackUp(Map document) const {
    const QString name = backupFileName();
    if (!co_await requestPermissions()) {
        co_return QString();
    }
    const QByteArray text = writeJson(document);
    const QString path = QDir(getDirectory(storagePaths_.backupPath)).absoluteFilePath(name);
    // Renamed over an older backup of the same second: the later one stays.
    if (const std::optional<QString> error = writeWhole(path, text)) {
        throw FileStorageError(u"Could not write "_s + path + u": "_s + *error);
    }
    co_return path;
}

Task<QString> FileStorage::shareBackUp(Map document) const {
    const QString name = backupFileName();
    QByteArray text = writeJson(document);
    Task<QString> shared = share_.shareFile(std::move(text), name);
    co_return co_await std::move(shared);
}

Task<bool> FileStorage::loadBackup() const {
    if (!co_await requestPermissions()) {
        co_return false;
    }
    Task<std::optional<QString>> picking = picker_.pickFile(storagePaths_.backupPath, {u"json"_s});
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked) {
        co_return false;
    }
    const Value document = parseJson(QByteArrayView(readBackupFile(*picked, kMaxBackupBytes)));
    if (!document.isMap()) {
        throw BackupError(u"The backup is not a JSON object"_s);
    }
    Task<bool> restoring = restore(document.toMap());
    co_return co_await std::move(restoring);
}

Task<bool> FileStorage::restore(Map document) const {
    if (!BackupDocument::accepts(document)) {
        co_return false;
    }
    // Every part is checked before the first write.
    BackupDocument::Restore parts = BackupDocument::restoreParts(document);
    if (parts.favourites) {
        parts.favourites = underTheirVideoIds(*parts.favourites);
    }
    if (parts.songHistory) {
        parts.songHistory = restoredHistory(*parts.songHistory);
    }
    if (parts.downloads) {
        parts.downloads = restoredDownloads(*parts.downloads);
    }
    if ((parts.settings && (!targets_.settings || !targets_.client)) ||
        (parts.playlists && !targets_.library)) {
        throw ProgramError(u"FileStorage was made without the services a restore writes through"_s);
    }

    // The box puts start in document order and are awaited together at the
    // end, so the answer comes once everything is stored.
    std::vector<Task<>> started;
    std::exception_ptr failure;
    try {
        if (parts.settings) {
            Task<> settings = targets_.settings->setSettings(*parts.settings);
            co_await std::move(settings);
            Task<> headers = targets_.client->refreshHeaders();
            co_await std::move(headers);
        }
        if (parts.favourites) {
            startPuts(BackupDocument::boxName(BackupPart::Favourites), *parts.favourites, started);
        }
        if (parts.playlists) {
            Task<> playlists = targets_.library->setPlaylists(*parts.playlists);
            co_await std::move(playlists);
        }
        if (parts.songHistory) {
            startPuts(BackupDocument::boxName(BackupPart::SongHistory), *parts.songHistory,
                      started);
        }
        if (parts.downloads) {
            startPuts(BackupDocument::boxName(BackupPart::Downloads), *parts.downloads, started);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    for (Task<>& put : started) {
        try {
            co_await std::move(put);
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return true;
}

}  // namespace tunora::services
