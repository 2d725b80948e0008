/*
 * Builds a box's file paths, makes sure its folder exists and returns a back end that is locked
 * and opened but not yet initialized. The order in open() matters: lock, settle which file is the
 * box file, then open it.
 */
#include "larder/backend/backend_manager.h"

#include "larder/backend/vm/storage_backend_vm.h"
#include "larder/larder_error.h"
#include "larder/util/console.h"
#include "platform/fs/random_access_file.h"

#include <QDir>

namespace tunora::larder {

std::unique_ptr<BackendManager> BackendManager::select() { return std::make_unique<BackendManager>(); }

BackendManager::BackendManager(QChar separator) : separator_(separator) {}

QChar BackendManager::defaultSeparator() { return QDir::separator(); }

QString BackendManager::fileIn(const QString& folder, const QString& name, const char* extension) const {
    return folder + separator_ + name + QLatin1String(extension);
}

Task<std::unique_ptr<StorageBackend>> BackendManager::open(QString name, QString path) {
    if (path.isNull()) {
        throw LarderError(QStringLiteral("You need to initialize Larder or provide a path to store the box."));
    }
    // One trailing separator is dropped because fileIn() adds its own: with '/', both "/data/" and
    // "/data" give "/data/name.larder".
    const QString folder = path.endsWith(separator_) ? path.chopped(1) : path;
    if (!QDir(folder).exists()) {
        createFolders(folder);
    }
    auto backend = std::make_unique<StorageBackendVm>(fileIn(folder, name, ".larder"), fileIn(folder, name, ".lock"));
    // The lock comes first: a leftover compaction file belongs to whoever
    // holds the box, and only the holder may resolve it.
    backend->lock();
    findLarderFileAndCleanUp(name, folder);
    // Opening takes the file's length as the append offset, so the box file must be settled by
    // now. If a step throws, the destructor of backend closes the files and gives up the lock.
    backend->open();
    co_return std::unique_ptr<StorageBackend>(std::move(backend));
}

QString BackendManager::findLarderFileAndCleanUp(const QString& name, const QString& folder) const {
    const QString boxFile = fileIn(folder, name, ".larder");
    const QString compactionFile = StorageBackendVm::compactionPathOf(boxFile);
    if (fileExists(boxFile)) {
        if (fileExists(compactionFile)) {
            // Nothing is lost: a compaction replaces the box file only by its final rename, so the
            // old frames are still there.
            deleteFile(compactionFile);
        }
    } else if (fileExists(compactionFile)) {
        printLine("Restoring compacted file.");
        renameFile(compactionFile, boxFile);
        // Syncing the folder makes the rename itself durable.
        syncFolder(folder);
    } else {
        RandomAccessFile(boxFile, RandomAccessFile::Mode::ReadWrite).close();
    }
    return boxFile;
}

}  // namespace tunora::larder
