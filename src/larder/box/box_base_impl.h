#pragma once

// BoxBaseImpl: the box over its keystore and its storage back end. The
// store object's openBox is the only place that builds boxes.
//
// The write path (writeFrames): the frames are encoded first, in one walk
// over each value that also refuses what the box file cannot hold, before
// anything changes; then they enter the keystore as a pending transaction at
// once (reads and events see them), and the back end appends their bytes;
// the transaction is committed when the append succeeds and rolled back when
// it fails. A write that fails is rolled back in memory and never reappears
// in the file (StorageBackendVm's invariants); a write that succeeds is never
// reported as failed. After a successful append the compaction rule runs;
// the write waits for that compaction, and when it fails the failure is
// logged and the next write that meets the rule tries again. An explicit
// compact() reports its failure.
// A write's task completes only after every write started before it has
// completed, so the tasks of one box complete in the order they started.
//
// Every asynchronous operation keeps the box alive until it ends.

#include "larder/backend/storage_backend.h"
#include "larder/box/box.h"

#include <functional>
#include <memory>

namespace tunora::larder {

class BinaryWriterImpl;
class Completion;
class LarderImpl;

class BoxBaseImpl : public virtual BoxBase {
public:
    // Whether to compact, given the number of entries and of superseded
    // frames in the file.
    using CompactionStrategy = std::function<bool(qsizetype entries, std::int64_t deletedEntries)>;

    // More than 60 superseded frames making up more than 15% of the entries
    // (an empty box counts as above 15%).
    static bool defaultCompactionStrategy(qsizetype entries, std::int64_t deletedEntries);

    // The store object must outlive the box's use: it is the box's type
    // registry, and close() unregisters the box from it.
    BoxBaseImpl(LarderImpl& larder, QString name, std::unique_ptr<StorageBackend> backend,
                CompactionStrategy compactionStrategy = defaultCompactionStrategy);
    ~BoxBaseImpl() override;

    const QString& name() const override { return name_; }
    bool isOpen() const override { return open_; }
    QString path() const override;

    bool containsKey(const Key& key) const override;
    qsizetype length() const override;
    KeyView keys() const override;

    Task<> put(Key key, Value value) override;
    Task<> remove(Key key) override;
    Task<std::int64_t> add(Value value) override;
    Task<std::vector<std::int64_t>> addAll(std::vector<Value> values) override;
    Task<qsizetype> clear() override;
    Task<> compact() override;
    Task<> close() override;
    BroadcastStream<BoxEvent> watch() override;

    // Loads the box file into the keystore.
    Task<> initialize();
    // compact() when the compaction strategy says so; nothing on a closed box.
    Task<> performCompactionIfNeeded();

    // LarderError "Box has already been closed." unless the box is open.
    void checkOpen() const;
    const Keystore& keystore() const { return keystore_; }
    const StorageBackend& backend() const { return *backend_; }

    // Closes the box at once, leaving the registry alone: the store object is
    // going away. Its files are released now, the lock file deleted, even if
    // something still holds the box (a write that will never run again, say):
    // nothing can reach them through a closed box.
    void abandon();

protected:
    // The one write path.
    Task<> writeFrames(std::vector<FramePtr> frames);
    // The frames encoded for the back end; LarderError (ProgramError for a
    // missing or lazy frame) for one the box file cannot hold.
    EncodedFrames encode(std::vector<FramePtr> frames);
    // A deletion frame per key that needs one (Keystore::needsDeletion), in
    // order; a key listed twice gets two.
    std::vector<FramePtr> deletionFrames(const std::vector<Key>& keys) const;

    Keystore keystore_;

private:
    // Whether the box is open and its compaction strategy says to compact.
    bool compactionDue() const;

    LarderImpl* larder_;
    QString name_;
    CompactionStrategy compactionStrategy_;
    std::unique_ptr<StorageBackend> backend_;
    bool open_ = true;
    // Completed when the latest write's task may complete.
    std::shared_ptr<Completion> lastWrite_;
    // The byte writer of an earlier write, for the next one to reuse once the
    // back end has let go of it (a box's appends mostly run one at a time).
    // Only a small one is kept.
    std::shared_ptr<BinaryWriterImpl> spareWriter_;
};

// The box of this program: values held in memory.
class BoxImpl final : public BoxBaseImpl, public Box {
public:
    using BoxBaseImpl::BoxBaseImpl;

    bool lazy() const override { return false; }

    Value get(const Key& key, Value defaultValue = Value()) const override;
    ValueView values() const override;
    BoxMap toMap() const override;

    Task<> putAll(BoxEntries entries) override;
    Task<> deleteAll(std::vector<Key> keys) override;
};

}  // namespace tunora::larder
