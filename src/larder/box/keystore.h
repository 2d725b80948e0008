#pragma once

// Keystore: a box's whole content in memory: an ordered index
// from key to the newest Frame of that key, the count of superseded frames,
// the integer-key counter, the box's change events and the queue of pending
// write transactions that lets a failed append be rolled back.
//
// The write path of a box: beginTransaction(frames) applies the
// frames to the index and sends their events at once; when the append of
// those frames to the box file ends, commitTransaction() (success) or
// cancelTransaction() (failure) settles the oldest pending transaction —
// appends of one box end in the order they started.
//
// beginTransaction refuses, before anything changes, frames whose key the
// box file cannot hold, and — when the keystore was given the store's type
// registry — frames whose value the byte writer could not encode faithfully
// (checkStorableFrame), all with LarderError; frames the byte writer has
// encoded already it takes unchecked.

#include "larder/binary/frame.h"
#include "larder/box/box_event_notifier.h"
#include "larder/box/key.h"
#include "larder/box/key_positions.h"
#include "larder/util/indexable_skip_list.h"

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_set>
#include <vector>

namespace tunora::larder {

class TypeRegistry;

// One pending write.
struct KeyTransaction {
    // The keys its non-deletion frames wrote, in frame order (each once);
    // not changed once the transaction is pending.
    std::vector<Key> added;
    // For each key, the frame it displaced from the index: what its rollback
    // puts back. Null for a key it deleted that was absent only because an
    // earlier pending write deleted it: its rollback leaves the key absent,
    // and a failure of that earlier write hands it the frame instead.
    std::map<Key, FramePtr, KeyLess> deleted;

    bool hasAdded(const Key& key) const {
        return added.size() <= kScannedKeys ? std::find(added.begin(), added.end(), key) != added.end()
                                            : indexedHasAdded(key);
    }
    bool hasDeleted(const Key& key) const { return deleted.contains(key); }

    // Up to this many added keys are looked up by a scan of `added`; past it
    // through an index of them, made by the first such lookup (most
    // transactions end without one).
    static constexpr std::size_t kScannedKeys = 8;

private:
    bool indexedHasAdded(const Key& key) const;
    mutable KeyPositions addedIndex_;
};

class Keystore {
public:
    using Index = IndexableSkipList<Key, FramePtr, KeyCompare>;

    // A read-only view in key order, evaluated when iterated.
    template <typename Projection>
    class View {
    public:
        class iterator {
        public:
            using difference_type = std::ptrdiff_t;
            using value_type = std::decay_t<decltype(Projection{}(std::declval<const Index::Node&>()))>;
            iterator() = default;
            explicit iterator(Index::iterator it) : it_(std::move(it)) {}
            decltype(auto) operator*() const { return Projection{}(*it_); }
            iterator& operator++() {
                ++it_;
                return *this;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.it_ == b.it_; }

        private:
            Index::iterator it_;
        };
        explicit View(const Index* index) : index_(index) {}
        iterator begin() const { return iterator(index_->begin()); }
        iterator end() const { return iterator(); }
        std::size_t size() const { return index_->length(); }
        auto toVector() const {
            std::vector<typename iterator::value_type> out;
            out.reserve(size());
            for (auto it = begin(); it != end(); ++it) {
                out.push_back(*it);
            }
            return out;
        }

    private:
        const Index* index_;
    };

    struct KeyOf {
        const Key& operator()(const Index::Node& n) const { return n.key; }
    };
    struct ValueOf {
        const Value& operator()(const Index::Node& n) const { return n.value->value(); }
    };
    struct FrameOf {
        const FramePtr& operator()(const Index::Node& n) const { return n.value; }
    };

    explicit Keystore(BoxEventNotifier notifier = {}, const TypeRegistry* registry = nullptr,
                      std::optional<std::uint64_t> seed = std::nullopt);
    Keystore(const Keystore&) = delete;
    Keystore& operator=(const Keystore&) = delete;

    // Applies one frame to the index; gives the frame it displaced, or nullptr.
    FramePtr insert(FramePtr frame, bool lazy = false, bool notify = true);
    // Applies the frames of a box file, in file order, as inserting them one
    // by one (not lazy, not notified) would: into an empty index it sorts
    // them by key and builds the index in one pass.
    void load(std::vector<FramePtr> frames);

    qsizetype length() const { return qsizetype(store_.length()); }
    bool containsKey(const Key& key) const { return store_.contains(key); }
    // The newest frame of the key, or nullptr. Allocates nothing.
    const Frame* getFrame(const Key& key) const {
        const FramePtr* f = store_.get(key);
        return f ? f->get() : nullptr;
    }
    FramePtr get(const Key& key) const {
        const FramePtr* f = store_.get(key);
        return f ? *f : nullptr;
    }
    // Positional access in key order (ProgramError out of range).
    const Key& keyAt(qsizetype index) const { return store_.keyAt(std::size_t(index)); }
    const FramePtr& frameAt(qsizetype index) const { return store_.valueAt(std::size_t(index)); }

    View<KeyOf> getKeys() const { return View<KeyOf>(&store_); }
    View<ValueOf> getValues() const { return View<ValueOf>(&store_); }
    View<FrameOf> frames() const { return View<FrameOf>(&store_); }

    // The next integer key.
    std::int64_t autoIncrement() { return ++autoIncrementValue_; }
    std::int64_t autoIncrementValue() const { return autoIncrementValue_; }

    // `encoded`: the byte writer has encoded the frames, refusing what a box
    // file cannot hold, so they are not checked again.
    bool beginTransaction(const std::vector<FramePtr>& frames, bool encoded = false);
    // Whether a deletion of the key must be written: the index holds it, or
    // a pending write touched it (its absence is not settled yet: if that
    // write fails, the key comes back unless this deletion stands).
    bool needsDeletion(const Key& key) const;
    // Settle the oldest pending transaction; ProgramError when none is pending.
    void commitTransaction();
    void cancelTransaction();
    const std::deque<KeyTransaction>& transactions() const { return transactions_; }

    // What a clear issued now removes once the box file has been emptied:
    // the frames in the index now and those that pending transactions would
    // put back. Frames written after the mark are not in it. The mark keeps
    // its frames alive, so no marked address is reused by a later frame.
    class ClearMark {
    public:
        bool contains(const Frame* frame) const { return set_.contains(frame); }

    private:
        friend class Keystore;
        std::vector<FramePtr> frames_;
        std::unordered_set<const Frame*> set_;
    };
    ClearMark markForClear() const;

    // Removes every entry whose frame is in the mark, one deletion event per
    // key in key order, and drops the marked frames from the pending
    // transactions (their rollback then removes the key instead of bringing
    // back a frame of the emptied file). Gives the number of entries removed.
    // deletedEntries starts over; the integer-key counter continues from the
    // largest integer key left (-1 when none is).
    qsizetype clear(const ClearMark& mark);
    // clear() of everything: clear(markForClear()).
    qsizetype clear();

    std::int64_t deletedEntries() const { return deletedEntries_; }
    void resetDeletedEntries() { deletedEntries_ = 0; }

    const BoxEventNotifier& notifier() const { return notifier_; }
    BroadcastStream<BoxEvent> watch() const { return notifier_.watch(); }
    void close() { notifier_.close(); }

    const Index& index() const { return store_; }

private:
    // Whether writing `written` is a change the listeners hear of: a value
    // written, or a deletion that displaced one.
    static bool tells(const Frame& written, bool displaced);

    bool touchedByPending(const Key& key) const;

    BoxEventNotifier notifier_;
    const TypeRegistry* registry_;
    Index store_;
    std::deque<KeyTransaction> transactions_;
    std::int64_t deletedEntries_ = 0;
    std::int64_t autoIncrementValue_ = -1;
};

}  // namespace tunora::larder
