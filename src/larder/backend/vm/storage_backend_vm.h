#pragma once

// StorageBackendVm: the file back end of one open box. It holds the lock on
// the box's lock file, reads the box file whole into the keystore once (a
// torn tail is cut off, a damaged one kept aside first), appends each batch of
// frames with one positioned, gathering write at writeOffset (the batch's
// blocks in order), empties the file on clear,
// rewrites it on compaction and releases everything on close. The bytes of
// the box file are drawn in binary/box_format.h.
//
// Invariants:
// - writeOffset is the length of the valid part of the box file: every byte
//   before it belongs to a complete frame of a successful append.
// - A batch reported as failed never reappears. After a failed append the
//   file is cut back to writeOffset; when that cut fails too, the length
//   field at writeOffset is zeroed, so that any later open stops reading
//   there even if this process ends first, and the cut is retried before the
//   next append, compaction or clear and when the box closes. Until it
//   succeeds those fail: a shorter batch written over the tail would let the
//   rest of the failed one load behind it.
// - Recovery cuts the file at the first frame that is not valid. When the
//   end of the file cuts that frame short (its length runs past the end: an
//   append the process did not live to finish, which nobody was told had
//   succeeded), the tail is cut and logged, nothing more. When the frame is
//   all there but damaged (its CRC fails) or undecodable, the bytes from it to
//   the end are copied into "<name>.damaged-tail-<UTC time>" beside the box
//   file and flushed before they are cut off, and the offset and the number
//   of bytes go to the "larder" logger as a warning; a box keeps the newest
//   kKeptDamagedTails of those files and removes older ones. When that copy
//   fails the box opens all the same, with its writes waiting as after a
//   failed cut; the tail stays in the file meanwhile.
// - A compaction that fails leaves compaction on: compactionScheduled is
//   cleared however it ends.
// - Appends are not flushed to stable storage (a torn tail is repaired at the
//   next open); a compaction is: its file is flushed before the rename and
//   the folder after it, so a power cut leaves the old or the new box file,
//   never an empty one. The copy and its flush run on a worker thread while
//   the compaction holds every other file task of the box back; release()
//   waits for it.
// - The lock file is deleted only by the back end that holds its lock.
//
// Lifecycle: made -> lock() -> open() -> initialize() -> appends, clear,
// compact -> close(). The manager calls lock() and open(); a compaction
// reopens the box file and keeps the lock.

#include "larder/backend/storage_backend.h"
#include "larder/backend/vm/read_write_sync.h"
#include "platform/async/worker_thread.h"
#include "platform/fs/random_access_file.h"

#include <QStringList>

#include <cstdint>
#include <memory>

class QDateTime;

namespace tunora::larder {

class StorageBackendVm final : public StorageBackend {
public:
    StorageBackendVm(QString boxPath, QString lockPath);
    // release().
    ~StorageBackendVm() override;
    StorageBackendVm(const StorageBackendVm&) = delete;
    StorageBackendVm& operator=(const StorageBackendVm&) = delete;

    // The compaction file of a box file: its path with ".larderc" in place
    // of ".larder".
    static QString compactionPathOf(const QString& boxPath);
    // Where a damaged tail cut at `at` is kept: the box file's path with
    // ".damaged-tail-" and the UTC time (yyyyMMddTHHmmss.zzzZ) in place of
    // ".larder"; "-2", "-3"... follow when that file exists.
    static QString damagedTailPathOf(const QString& boxPath, const QDateTime& at);
    // The damaged tails kept of a box file, by the names damagedTailPathOf()
    // gives, oldest first.
    static QStringList damagedTailsOf(const QString& boxPath);
    // How many of them a box keeps: keeping another removes the oldest.
    static constexpr qsizetype kKeptDamagedTails = 3;

    // Creates (or empties) the lock file and locks it exclusively without
    // waiting; LarderError when another process holds the lock.
    void lock();
    // Opens the read and write handles of the box file (created when
    // missing, never truncated); writeOffset becomes its length.
    void open();

    QString path() const override { return boxPath_; }
    const QString& lockPath() const { return lockPath_; }
    bool supportsCompaction() const override { return true; }
    bool compactionScheduled() const override { return compactionScheduled_; }
    bool holdsLock() const { return holdsLock_; }
    std::int64_t writeOffset() const { return writeOffset_; }

    Task<> initialize(const TypeRegistry& registry, Keystore& keystore) override;
    Task<> writeFrames(EncodedFrames batch) override;
    Task<> compact(const Keystore& keystore) override;
    Task<> clear() override;
    Task<> close() override;
    void release() noexcept override;

private:
    Task<> load(const TypeRegistry* registry, Keystore* keystore);
    // LarderError "Box has already been closed." once the files are released:
    // a task queued before a release() finds them so.
    void checkOpen() const;
    // Appends the batch at writeOffset; runs in the append's turn.
    void appendFrames(const EncodedFrames& batch);
    Task<> compactNow(const Keystore* keystore);
    Task<> clearNow();
    Task<> closeNow();

    // Where a live frame lies in the box file.
    struct Span {
        std::int64_t offset;
        std::int64_t length;
    };
    // Copies the spans, sorted by offset, of the box file into the
    // compaction file and syncs it; the box file is untouched. Touches
    // nothing but the two files: it runs on a worker thread.
    static void writeCompactionFile(const QString& boxPath, const QString& compactionPath,
                                    const std::vector<Span>& spans);
    // Cuts the box file back to writeOffset after a failed append, or marks
    // the tail for a later cut (see the invariants).
    void cutBackAfterFailure();
    // Keeps aside and cuts off whatever the file holds after writeOffset that
    // must go; throws when it cannot yet.
    void cutPendingTail();
    // Copies the bytes after writeOffset into a new damaged-tail file and
    // flushes it, then removes the oldest beyond kKeptDamagedTails.
    void keepDamagedTail();
    void removeOldDamagedTails();
    // Cuts a pending tail, closes the handles and, holding the lock, deletes
    // the lock file and releases the lock. Every step is tried; the first
    // failure is thrown.
    void closeFiles();

    QString boxPath_;
    QString lockPath_;
    QString compactionPath_;
    RandomAccessFile readRaf_;
    RandomAccessFile writeRaf_;
    RandomAccessFile lockRaf_;
    std::int64_t writeOffset_ = 0;
    const TypeRegistry* registry_ = nullptr;
    bool compactionScheduled_ = false;
    // The compaction's copy while it runs.
    std::unique_ptr<WorkerThread> copying_;
    // Closes the replaced box file's last descriptor, which frees its extents.
    std::unique_ptr<WorkerThread> releasing_;
    bool holdsLock_ = false;
    // close() or release() has run: no task may touch the files again.
    bool released_ = false;
    // The file holds bytes after writeOffset that must be cut off.
    bool tailToCut_ = false;
    // Those bytes are a damaged tail still to be kept aside.
    bool tailToKeep_ = false;
    ReadWriteSync sync_;
};

}  // namespace tunora::larder
