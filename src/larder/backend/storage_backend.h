#pragma once

// StorageBackend: what a box asks of its storage. Each open box owns one;
// the file back end (StorageBackendVm) is the one kind of this program.
//
// The back end never reads a value from storage after the box has opened:
// every value lives in the box's keystore. Its tasks run one at a time per
// box, in the order they were started (appends among themselves; a
// compaction, clear or close exclusive against every other task).

#include "larder/binary/frame.h"
#include "platform/async/task.h"

#include <QString>

#include <memory>
#include <vector>

namespace tunora::larder {

class BinaryWriterImpl;
class Keystore;
class TypeRegistry;

// A batch of frames and their bytes: each frame encoded, in order, into the
// writer's blocks, with its length set.
struct EncodedFrames {
    std::vector<FramePtr> frames;
    std::shared_ptr<const BinaryWriterImpl> bytes;
};

class StorageBackend {
public:
    virtual ~StorageBackend() = default;

    // The box file.
    virtual QString path() const = 0;
    virtual bool supportsCompaction() const = 0;
    // A compaction has been queued and has not finished.
    virtual bool compactionScheduled() const = 0;

    // Loads every stored frame into the keystore without change events,
    // cutting off a damaged tail. The registry and the keystore must outlive
    // the back end.
    virtual Task<> initialize(const TypeRegistry& registry, Keystore& keystore) = 0;
    // Appends the frames' bytes (the frames are the keystore's own objects) in
    // one write and sets the frames' offsets. Fails with the storage's error,
    // leaving the stored frames as they were.
    virtual Task<> writeFrames(EncodedFrames batch) = 0;
    // Rewrites the storage with the keystore's live frames and the frames
    // that its pending transactions would restore, read when the task runs.
    // Completes at once when a compaction is already scheduled.
    virtual Task<> compact(const Keystore& keystore) = 0;
    // Removes every stored frame.
    virtual Task<> clear() = 0;
    // Releases the storage after every earlier task.
    virtual Task<> close() = 0;
    // Releases the storage now, without waiting for pending tasks, which
    // fail if they ever run: the store object is going away. Never throws.
    virtual void release() noexcept = 0;
};

}  // namespace tunora::larder
