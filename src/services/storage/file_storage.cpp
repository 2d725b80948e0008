#include "services/storage/file_storage.h"

#include "devuduv/client/client.h"
#include "larder/larder.h"
#include "platform/async/worker_thread.h"
#include "platform/core/log.h"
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
#include <atomic>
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
using namespace std::chrono_literals;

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
    if (S_ISFIFO(st.st_mode)) {
        throw BackupFileError(BackupRefusal::APipe, u"The backup "_s + path + u" is a pipe"_s);
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        throw BackupFileError(BackupRefusal::ADevice, u"The backup "_s + path + u" is a device"_s);
    }
    if (!S_ISREG(st.st_mode)) {
        throw BackupFileError(BackupRefusal::NotAFile,
                              u"The backup "_s + path + u" is not a regular file"_s);
    }
    const BackupFileError tooLarge(BackupRefusal::TooLarge,
                                   u"The backup "_s + path + u" is larger than "_s +
                                       QString::number(cap / (1024 * 1024)) + u" MiB"_s);
    if (st.st_size > cap) {
        throw tooLarge;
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

// Whether JSON text that does not parse ends before its last value does: a
// string or an object or list still open at the end (or no value at all),
// as a file cut short by a full disk or an interrupted copy ends. Text that
// closes more than it opened is malformed, not short.
bool cutShort(QByteArrayView bytes) {
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    bool anything = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case ' ':
            case '\t':
            case '\n':
            case '\r': continue;
            case '"': inString = true; break;
            case '{':
            case '[': ++depth; break;
            case '}':
            case ']':
                if (--depth < 0) {
                    return false;
                }
                break;
            default: break;
        }
        anything = true;
    }
    return !anything || inString || depth > 0;
}

// The refusal of a check's failure; None for a failure that is not the
// file's (memory, a program error), which is passed on as it is.
BackupRefusal refusalOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackupFileError& refused) {
        return refused.refusal();
    } catch (const BackupError&) {
        return BackupRefusal::Damaged;
    } catch (const JsonError&) {
        return BackupRefusal::NotABackup;
    } catch (const FileSystemError&) {
        return BackupRefusal::Unreadable;
    } catch (...) {
        return BackupRefusal::None;
    }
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
// "path" is outside text: it stays while it keeps the song-file rule, is
// found again in this music folder by its file name (a backup of another
// install), or goes.
Map restoredDownload(const QString& videoId, const Map& record, const QString& canonicalMusic) {
    const QString status = record.value(u"status"_s).textOr();
    Map restored = underItsVideoId(videoId, record);
    const std::optional<QString> file = FileStorage::downloadedFileIn(restored, canonicalMusic);
    if (file) {
        restored.insert(u"path"_s, *file);
    } else {
        restored.remove(u"path"_s);
    }
    const bool downloaded = status == u"DOWNLOADED"_s && file;
    if (!downloaded) {
        restored.insert(u"status"_s, u"DELETED"_s);
    }
    return restored;
}

// A restored download record without a file of its own keeps the file the
// record it replaces names ("path" and "status"): otherwise that file would
// be named by no record, and fetching the song again would save a second
// copy beside it. Reads the box, so on the window's thread, just before the
// write.
Map keepingLocalFiles(Map restored) {
    const std::shared_ptr<larder::Box> box =
        larder::Larder().box(BackupDocument::boxName(BackupPart::Downloads));
    for (const QString& videoId : restored.keys()) {
        const Value& record = restored.value(videoId);
        if (record.asMap().contains(u"path"_s)) {
            continue;
        }
        const Value local = box->get(videoId);
        const std::optional<QString> file = FileStorage::downloadedFile(local);
        if (!file || local[u"status"_s] != Value(u"DOWNLOADED"_s)) {
            continue;
        }
        Map kept = copyOf(record.toMap());
        kept.insert(u"path"_s, *file);
        kept.insert(u"status"_s, u"DOWNLOADED"_s);
        restored.insert(videoId, std::move(kept));
    }
    return restored;
}

Map restoredDownloads(const Map& records, const QString& canonicalMusic) {
    Map restored = Map::withCapacity(records.size());
    for (const Map::Entry& entry : records) {
        restored.insert(entry.first,
                        restoredDownload(entry.first, entry.second.toMap(), canonicalMusic));
    }
    return restored;
}

// A picked backup as the restore writes it: accepted or not, and then its
// parts, every check passed and every correction made.
struct CheckedBackup {
    bool accepted = false;
    BackupDocument::Restore parts;
};

// Reads, parses, checks and corrects the backup at `path`. Runs on a worker
// thread: it touches nothing but the file, the music folder's entries and
// the values it makes. Once `abandoned` is set it stops at the next step;
// its answer is dropped then.
CheckedBackup checkBackup(const QString& path, const QString& musicFolder,
                          const std::atomic<bool>& abandoned) {
    CheckedBackup checked;
    Map document;
    {
        const QByteArray bytes = readBackupFile(path, FileStorage::kMaxBackupBytes);
        if (abandoned) {
            return checked;
        }
        Value parsed;
        try {
            parsed = parseJson(QByteArrayView(bytes));
        } catch (const JsonError& error) {
            if (cutShort(QByteArrayView(bytes))) {
                throw BackupFileError(
                    BackupRefusal::CutShort,
                    u"The backup ends before its document does: "_s + error.message());
            }
            throw;
        }
        if (!parsed.isMap()) {
            throw BackupFileError(BackupRefusal::NotABackup, u"The backup is not a JSON object"_s);
        }
        document = parsed.toMap();
    }
    if (abandoned || !BackupDocument::accepts(document)) {
        return checked;
    }
    BackupDocument::Restore parts = BackupDocument::restoreParts(document);
    document = Map();
    if (parts.favourites) {
        parts.favourites = underTheirVideoIds(*parts.favourites);
    }
    if (parts.songHistory) {
        parts.songHistory = restoredHistory(*parts.songHistory);
    }
    if (parts.downloads) {
        parts.downloads =
            restoredDownloads(*parts.downloads, QFileInfo(musicFolder).canonicalFilePath());
    }
    checked.accepted = true;
    checked.parts = std::move(parts);
    return checked;
}

// Puts `entries` into the part's box, in order, as one batch: one append
// and one pass of the box's listeners, however many records a backup holds.
Task<> putPart(BackupPart part, const Map& entries) {
    const std::shared_ptr<larder::Box> box = larder::Larder().box(BackupDocument::boxName(part));
    larder::BoxEntries batch;
    batch.reserve(static_cast<std::size_t>(entries.size()));
    for (const Map::Entry& entry : entries) {
        batch.emplace_back(entry.first, entry.second);
    }
    return box->putAll(std::move(batch));
}

}  // namespace

// One picked backup checked on a worker thread of its own. The worker
// writes `checked` and reads `abandoned`; the window's thread reads
// `checked` only once the worker has ended.
struct FileStorage::BackupCheck {
    std::atomic<bool> abandoned{false};
    std::optional<CheckedBackup> checked;
    std::unique_ptr<WorkerThread> worker;
};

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

FileStorage::~FileStorage() {
    // A restore still waiting for its check resumes later, sees the storage
    // gone and fails without touching it.
    const std::vector<std::shared_ptr<BackupCheck>> checks = std::move(checks_);
    for (const std::shared_ptr<BackupCheck>& check : checks) {
        check->abandoned = true;
    }
    for (const std::shared_ptr<BackupCheck>& check : checks) {
        check->worker->join();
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
            // The name comes from the song's title: outside text.
            qWarning().noquote() << u"Saving "_s + forLog(path, 400) + u" failed: "_s + *error;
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
    return songFileIn(path, QFileInfo(gPaths.musicPath).canonicalFilePath());
}

std::optional<QString> FileStorage::songFileIn(const QString& path, const QString& canonicalMusic) {
    if (path.isEmpty() || canonicalMusic.isEmpty()) {
        return std::nullopt;
    }
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(canonicalMusic + u'/') ||
        !QFileInfo(resolved).isFile()) {
        return std::nullopt;
    }
    return resolved;
}

std::optional<QString> FileStorage::downloadedFile(const Value& record) {
    // Most records a restore compares have no path: no folder is resolved
    // for them.
    if (!gInitialised || !record.isMap() || !record.asMap().value(u"path"_s).isText()) {
        return std::nullopt;
    }
    return downloadedFileIn(record, QFileInfo(gPaths.musicPath).canonicalFilePath());
}

std::optional<QString> FileStorage::downloadedFileIn(const Value& record,
                                                     const QString& canonicalMusic) {
    const Value& path = record.isMap() ? record.asMap().value(u"path"_s) : Value::null();
    if (!path.isText() || canonicalMusic.isEmpty()) {
        return std::nullopt;
    }
    const QString stored = path.toText();
    if (songFileIn(stored, canonicalMusic)) {
        return stored;
    }
    const Value& title = record.asMap().value(u"title"_s);
    const QString name =
        stored.sliced(std::max(stored.lastIndexOf(u'/'), stored.lastIndexOf(u'\\')) + 1);
    if (!title.isText() || !isMusicFileNameOf(name, title.toText())) {
        return std::nullopt;
    }
    const QString moved = canonicalMusic + u'/' + name;
    if (!songFileIn(moved, canonicalMusic)) {
        return std::nullopt;
    }
    return moved;
}

bool FileStorage::deleteMusicFile(const QString& path) const {
    if (path.isEmpty() || !present(path)) {
        return false;  // nothing there
    }
    const std::optional<QString> resolved = songFile(path);
    if (!resolved) {
        // A record restored from a backup can name any path.
        qWarning().noquote() << u"Not deleting "_s + forLog(path, 400) + u": not a file in "_s +
                                    storagePaths_.musicPath;
        return false;
    }
    if (!QFile::remove(*resolved)) {
        qWarning().noquote() << u"Could not delete "_s + forLog(*resolved, 400);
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
    Task<SharedFile> sharing = shareBackUpFile(std::move(document));
    const SharedFile shared = co_await std::move(sharing);
    co_return shared.result;
}

Task<SharedFile> FileStorage::shareBackUpFile(Map document) const {
    const QString name = backupFileName();
    QByteArray text = writeJson(document);
    Task<SharedFile> shared = share_.shareFileTo(std::move(text), name);
    co_return co_await std::move(shared);
}

Task<bool> FileStorage::loadBackup(std::function<bool()> stillWanted) const {
    Task<RestoreReport> restoring = restoreBackup(std::move(stillWanted));
    const RestoreReport report = co_await std::move(restoring);
    // A refused file is a failure, but for a JSON object that is simply
    // not ours: that one answers false.
    if (report.outcome == RestoreReport::Outcome::Refused && report.error) {
        std::rethrow_exception(report.error);
    }
    co_return report.outcome == RestoreReport::Outcome::Restored;
}

Task<RestoreReport> FileStorage::restoreBackup(std::function<bool()> stillWanted) const {
    RestoreReport report;
    if (!co_await requestPermissions()) {
        co_return report;
    }
    Task<std::optional<QString>> picking = picker_.pickFile(storagePaths_.backupPath, {u"json"_s});
    const std::optional<QString> picked = co_await std::move(picking);
    if (!picked) {
        co_return report;
    }
    const auto check = std::make_shared<BackupCheck>();
    checks_.push_back(check);
    // The check owns its worker, whose end it outlives.
    check->worker = std::make_unique<WorkerThread>(
        [c = check.get(), path = *picked, musicFolder = storagePaths_.musicPath] {
            c->checked = checkBackup(path, musicFolder, c->abandoned);
        });
    std::exception_ptr failure;
    try {
        Task<> checking = check->worker->finished();
        co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (check->abandoned) {
        // The storage has gone: nothing of it may be touched.
        throw FileStorageError(u"File storage closed while the backup was being read"_s);
    }
    std::erase(checks_, check);
    if (failure) {
        report.refusal = refusalOf(failure);
        if (report.refusal == BackupRefusal::None) {
            std::rethrow_exception(failure);
        }
        report.outcome = RestoreReport::Outcome::Refused;
        report.error = failure;
        co_return report;
    }
    if (!check->checked->accepted) {
        report.outcome = RestoreReport::Outcome::Refused;
        report.refusal = BackupRefusal::NotABackup;
        co_return report;
    }
    if (stillWanted && !stillWanted()) {
        report.outcome = RestoreReport::Outcome::NotWanted;
        co_return report;
    }
    Task<> restoring = restore(std::move(check->checked->parts), report.leftOut);
    co_await std::move(restoring);
    report.outcome = RestoreReport::Outcome::Restored;
    co_return report;
}

Task<> FileStorage::restore(BackupDocument::Restore parts,
                            std::vector<SettingFault>& leftOut) const {
    // Every part was checked before the first write.
    if ((parts.settings && (!targets_.settings || !targets_.client)) ||
        (parts.playlists && !targets_.library)) {
        throw ProgramError(u"FileStorage was made without the services a restore writes through"_s);
    }

    // The parts are written in document order, each box's part as one
    // batch that lands whole, and each awaited before the next starts: the
    // loop turns between the batches (a batch of thousands of records holds
    // it for a while, and the boxes' followers rebuild after each), and the
    // first failure ends the restore. The answer comes once every write is
    // in the files. A write's append resumes the restore in the turn that
    // appended it: the next part waits for a turn of its own, so that one
    // turn never holds two large batches.
    if (parts.settings) {
        // A setting the music client sends or reads as stored is left out
        // when it would break it; the others are written as they are.
        Map settings = Map::withCapacity(parts.settings->size());
        for (const Map::Entry& entry : *parts.settings) {
            if (std::optional<QString> fault = settingFault(entry.first, entry.second)) {
                qWarning().noquote()
                    << u"The backup's setting "_s + entry.first + u" "_s + *fault + u": left out"_s;
                leftOut.push_back({entry.first, std::move(*fault)});
            } else {
                settings.insert(entry.first, entry.second);
            }
        }
        Task<> written = targets_.settings->setSettings(std::move(settings));
        co_await std::move(written);
        Task<> headers = targets_.client->refreshHeaders();
        co_await std::move(headers);
    }
    if (parts.favourites) {
        Task<> put = putPart(BackupPart::Favourites, *parts.favourites);
        co_await std::move(put);
    }
    if (parts.playlists) {
        co_await delay(0ms);
        Task<> playlists = targets_.library->setPlaylists(*parts.playlists);
        co_await std::move(playlists);
    }
    if (parts.songHistory) {
        co_await delay(0ms);
        Task<> put = putPart(BackupPart::SongHistory, *parts.songHistory);
        co_await std::move(put);
    }
    if (parts.downloads) {
        co_await delay(0ms);
        Task<> put = putPart(BackupPart::Downloads, keepingLocalFiles(*parts.downloads));
        co_await std::move(put);
    }
}

}  // namespace tunora::services
