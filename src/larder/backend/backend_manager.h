#pragma once

// BackendManager: turns a box name and the store's folder into an opened
// file back end.
//
// Files of a box, all in the store's folder and named after the lower-cased
// box name, joined with the platform's separator:
//   <name>.larder   the box file: frames laid end to end; lives for good
//   <name>.larderc  the compaction file: only while a compaction writes it,
//                   then renamed over the box file
//   <name>.lock     empty; locked exclusively while the box is open
//
// Error contract: a missing folder path fails with LarderError "You need to
// initialize Larder or provide a path to store the box."; a lock held by
// another process with LarderError; other file failures with the platform's
// FileSystemError. A failed open leaves no lock behind.

#include "larder/backend/storage_backend.h"
#include "platform/async/task.h"

#include <QChar>
#include <QString>

#include <memory>

namespace tunora::larder {

class BackendManagerInterface {
public:
    virtual ~BackendManagerInterface() = default;
    // An opened back end of the box, not yet initialised.
    virtual Task<std::unique_ptr<StorageBackend>> open(QString name, QString path) = 0;
};

class BackendManager final : public BackendManagerInterface {
public:
    // The manager that the store object uses.
    static std::unique_ptr<BackendManager> select();

    explicit BackendManager(QChar separator = defaultSeparator());

    // Creates the folder when missing, locks the box, resolves a leftover
    // compaction file, and opens the box file (created empty when new).
    Task<std::unique_ptr<StorageBackend>> open(QString name, QString path) override;

    // The box file to use, resolving a leftover compaction file: with the
    // box file present the leftover is an unfinished compaction and is
    // deleted; without it the leftover is a finished one and is renamed to
    // the box file; with neither an empty box file is created. Call only
    // while holding the box's lock.
    QString findLarderFileAndCleanUp(const QString& name, const QString& folder) const;

    QChar separator() const { return separator_; }
    static QChar defaultSeparator();

private:
    QString fileIn(const QString& folder, const QString& name, const char* extension) const;

    QChar separator_;
};

}  // namespace tunora::larder
