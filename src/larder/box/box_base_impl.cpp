/*
 * Runs a box's operations against two stores, the keystore in memory and the back end's file.
 * Puts, adds and deletions all become frames and pass through writeFrames, which encodes them,
 * opens a transaction, awaits the append and then commits or cancels. A chain of Completion
 * objects through lastWrite_ orders the ends of those writes. clear, compact and close bypass that
 * path and call the back end directly. open_ gates the operations and turns false once, in close
 * or abandon.
 */
#include "larder/box/box_base_impl.h"

#include "larder/binary/binary_writer_impl.h"
#include "larder/larder_error.h"
#include "larder/larder_impl.h"
#include "larder/util/completion.h"
#include "larder/util/larder_log.h"

namespace tunora::larder {

namespace {
// Gives the first write a predecessor that is already complete, so writeFrames can await
// `previous` without a null test.
std::shared_ptr<Completion> completedSignal() {
    auto c = std::make_shared<Completion>();
    c->complete();
    return c;
}
}  // namespace

// With 61 superseded frames, 400 entries give 0.1525 and compact, while 407 give about 0.1499 and
// do not. With 60 the ratio is never looked at. The test for zero entries comes first and keeps
// the division from running on them.
bool BoxBaseImpl::defaultCompactionStrategy(qsizetype entries, std::int64_t deletedEntries) {
    return deletedEntries > 60 && (entries == 0 || double(deletedEntries) / double(entries) > 0.15);
}

BoxBaseImpl::BoxBaseImpl(LarderImpl& larder, QString name, std::unique_ptr<StorageBackend> backend,
                         CompactionStrategy compactionStrategy)
    // The keystore checks nothing: writeFrames encodes every frame, which
    // checks its key and value, before the keystore sees it.
    : keystore_(BoxEventNotifier{}, nullptr),
      larder_(&larder),
      name_(std::move(name)),
      compactionStrategy_(std::move(compactionStrategy)),
      backend_(std::move(backend)),
      lastWrite_(completedSignal()) {}

BoxBaseImpl::~BoxBaseImpl() = default;

QString BoxBaseImpl::path() const { return backend_->path(); }

void BoxBaseImpl::checkOpen() const {
    if (!open_) {
        throw LarderError(QStringLiteral("Box has already been closed."));
    }
}

bool BoxBaseImpl::containsKey(const Key& key) const {
    checkOpen();
    return keystore_.containsKey(key);
}

qsizetype BoxBaseImpl::length() const {
    checkOpen();
    return keystore_.length();
}

KeyView BoxBaseImpl::keys() const {
    checkOpen();
    return keystore_.getKeys();
}

BroadcastStream<BoxEvent> BoxBaseImpl::watch() {
    checkOpen();
    return keystore_.watch();
}

Task<> BoxBaseImpl::initialize() { return backend_->initialize(*larder_, keystore_); }

Task<> BoxBaseImpl::put(Key key, Value value) {
    std::vector<FramePtr> frames;
    frames.push_back(Frame::value(std::move(key), std::move(value)));
    return writeFrames(std::move(frames));
}

// Makes no open check of its own. writeFrames makes it, and is called even when this list comes
// out empty.
std::vector<FramePtr> BoxBaseImpl::deletionFrames(const std::vector<Key>& keys) const {
    std::vector<FramePtr> frames;
    for (const Key& key : keys) {
        if (keystore_.needsDeletion(key)) {
            frames.push_back(Frame::deletion(key));
        }
    }
    return frames;
}

Task<> BoxBaseImpl::remove(Key key) { return writeFrames(deletionFrames({std::move(key)})); }

Task<std::int64_t> BoxBaseImpl::add(Value value) {
    const std::int64_t key = keystore_.autoIncrement();
    Task<> write = put(key, std::move(value));
    co_await std::move(write);
    co_return key;
}

Task<std::vector<std::int64_t>> BoxBaseImpl::addAll(std::vector<Value> values) {
    std::vector<std::int64_t> keys;
    std::vector<FramePtr> frames;
    keys.reserve(values.size());
    frames.reserve(values.size());
    for (Value& value : values) {
        keys.push_back(keystore_.autoIncrement());
        // The frame takes the key just stored, so keys[i] belongs to values[i] in the result.
        frames.push_back(Frame::value(keys.back(), std::move(value)));
    }
    Task<> write = writeFrames(std::move(frames));
    co_await std::move(write);
    co_return keys;
}

EncodedFrames BoxBaseImpl::encode(std::vector<FramePtr> frames) {
    // Reused only when no pending append still reads its bytes.
    static constexpr std::size_t kSpareCapacity = 64 * 1024;
    std::shared_ptr<BinaryWriterImpl> writer;
    // A count of 1 means only this member holds the writer. A batch still being appended shares
    // it, so a second write started meanwhile sees a higher count and gets a writer of its own.
    if (spareWriter_ && spareWriter_.use_count() == 1) {
        writer = spareWriter_;
        // Also drops what a refused batch left behind: when a frame throws below, the frames
        // before it are already in the buffer.
        writer->clear();
    } else {
        writer = std::make_shared<BinaryWriterImpl>(*larder_);
    }
    for (const FramePtr& frame : frames) {
        if (!frame) {
            throw ProgramError(QStringLiteral("writeFrames: a frame is missing"));
        }
        frame->setLength(writer->writeFrame(*frame));
    }
    // A writer that grew past 65,536 bytes is not kept. If it was the spare, the spare is dropped;
    // if it was a new one, the smaller spare stays for the next write.
    if (writer->capacity() <= kSpareCapacity) {
        spareWriter_ = writer;
    } else if (writer == spareWriter_) {
        spareWriter_.reset();
    }
    return {std::move(frames), std::move(writer)};
}

Task<> BoxBaseImpl::writeFrames(std::vector<FramePtr> frames) {
    const std::shared_ptr<BoxBase> self = shared_from_this();
    checkOpen();
    // Encoding checks that the box file can hold every frame, so a frame it
    // refuses fails the write before anything has changed.
    EncodedFrames batch = encode(std::move(frames));
    // Returning before lastWrite_ is touched matters: a Completion put into the chain here would
    // never be completed, and every later write would wait for it.
    if (!keystore_.beginTransaction(batch.frames, true)) {
        co_return;
    }
    // This write takes the latest Completion as its predecessor and leaves a new one for the next
    // write. It happens before the first co_await, so the links follow the order in which the
    // writes started.
    const std::shared_ptr<Completion> previous = std::exchange(lastWrite_, std::make_shared<Completion>());
    // Later writes may replace lastWrite_ during the awaits below, so this write keeps its own
    // Completion.
    const std::shared_ptr<Completion> mine = lastWrite_;
    // C++ allows no co_await inside a catch handler, so a failure is held here and thrown at the
    // end.
    std::exception_ptr error;
    try {
        Task<> append = backend_->writeFrames(std::move(batch));
        co_await std::move(append);
        keystore_.commitTransaction();
    } catch (...) {
        // Appends end in the order they started: the oldest pending
        // transaction is this write's.
        keystore_.cancelTransaction();
        error = std::current_exception();
    }
    if (!error) {
        // The write is in the file: a failed compaction does not make it a
        // failed write (one that must never reappear). The next write that
        // meets the rule tries again.
        try {
            // Checked here first: most writes trigger nothing, and then
            // need no coroutine of their own.
            if (compactionDue()) {
                Task<> compaction = compact();
                co_await std::move(compaction);
            }
        } catch (const ProgramError&) {
            error = std::current_exception();  // a bug, not a failure of the file
        } catch (const std::exception& e) {
            larderLog().warning(
                QStringLiteral("Compacting the box \"%1\" failed: %2").arg(name_, QString::fromUtf8(e.what())));
        }
    }
    // Failed writes come through here too. Throwing earlier would leave `mine` incomplete and
    // block every later write. If write A is still compacting when write B's append ends, B waits
    // here until A completes.
    co_await *previous;
    mine->complete();
    if (error) {
        std::rethrow_exception(error);
    }
}

bool BoxBaseImpl::compactionDue() const {
    // The open test comes first, so the strategy is not asked about a closed box.
    return open_ && compactionStrategy_(keystore_.length(), keystore_.deletedEntries());
}

Task<> BoxBaseImpl::performCompactionIfNeeded() {
    if (!compactionDue()) {
        co_return;
    }
    Task<> compaction = compact();
    co_await std::move(compaction);
}

Task<> BoxBaseImpl::compact() {
    const std::shared_ptr<BoxBase> self = shared_from_this();
    checkOpen();
    if (!backend_->supportsCompaction() || keystore_.deletedEntries() == 0) {
        co_return;
    }
    Task<> compaction = backend_->compact(keystore_);
    co_await std::move(compaction);
    // Skipped when the compaction throws. The count of superseded frames then stays, which lets
    // compactionDue hold again at the next write.
    keystore_.resetDeletedEntries();
}

Task<qsizetype> BoxBaseImpl::clear() {
    const std::shared_ptr<BoxBase> self = shared_from_this();
    checkOpen();
    // What the clear removes is fixed now: writes started after this call
    // land after the file is emptied and stay.
    const Keystore::ClearMark mark = keystore_.markForClear();
    Task<> emptying = backend_->clear();
    co_await std::move(emptying);
    // Memory is emptied only after the file. If the back end throws, this line is not reached and
    // the entries stay readable.
    co_return keystore_.clear(mark);
}

Task<> BoxBaseImpl::close() {
    const std::shared_ptr<BoxBase> self = shared_from_this();
    if (!open_) {
        co_return;
    }
    // Set before the first co_await, so new operations are refused while the release is pending
    // and a second close() returns at once.
    open_ = false;
    keystore_.close();
    if (larder_) {
        larder_->unregisterBox(name_, this);
    }
    Task<> release = backend_->close();
    co_await std::move(release);
}

// Does the work of close() without awaiting anything. writeFrames checks open_ before encode uses
// larder_, so no later write reaches the null pointer set here.
void BoxBaseImpl::abandon() {
    open_ = false;
    larder_ = nullptr;
    keystore_.close();
    backend_->release();
}

Value BoxImpl::get(const Key& key, Value defaultValue) const {
    checkOpen();
    // A key stored with null still has a frame, so a null pointer here means that there is no
    // entry, and only then is defaultValue used.
    const Frame* frame = keystore_.getFrame(key);
    return frame ? frame->value() : std::move(defaultValue);
}

ValueView BoxImpl::values() const {
    checkOpen();
    return keystore_.getValues();
}

BoxMap BoxImpl::toMap() const {
    checkOpen();
    BoxMap map;
    for (const FramePtr& frame : keystore_.frames()) {
        // The frames come in key order, so each entry belongs at the end; with that hint an
        // insertion takes amortized constant time instead of a search.
        map.emplace_hint(map.end(), frame->key(), frame->value());
    }
    return map;
}

Task<> BoxImpl::putAll(BoxEntries entries) {
    std::vector<FramePtr> frames;
    frames.reserve(entries.size());
    // The entries were passed by value, so their keys and values can be moved out.
    for (auto& [key, value] : entries) {
        frames.push_back(Frame::value(std::move(key), std::move(value)));
    }
    return writeFrames(std::move(frames));
}

Task<> BoxImpl::deleteAll(std::vector<Key> keys) { return writeFrames(deletionFrames(keys)); }

}  // namespace tunora::larder
