#pragma once

// The box API: a named, persistent map from keys (integers 0..2^32-1 or texts
// of at most 255 UTF-8 bytes) to values.
//
// A box holds its whole content in memory. Reads are synchronous and never
// touch the file. A write changes the memory first (later reads see it and
// its change events are sent at once), then appends its frames to the box
// file; its task completes when the append has completed, and fails, with
// the memory rolled back, when the append fails. The appends of one box reach
// the file in the order in which the writes started, and their tasks
// complete in that order (a write that changes nothing appends nothing and
// completes at once).
//
// Values are shared, not copied: get(), values() and toMap() hand out the
// very objects the box holds. A caller that changes a list or map it got from
// a box changes the box's memory but not its file; take a deepCopy() first.
//
// Boxes are owned through std::shared_ptr; LarderImpl::openBox and
// LarderImpl::box hand them out.
//
// Error contract: every operation of a closed box fails with LarderError
// "Box has already been closed." (reads by throwing, writes, clear(),
// compact() and watch() through their tasks or by throwing). A key that a box
// file cannot hold, or a value that cannot be encoded, fails the write with
// LarderError before anything changes. A failed append fails the write with
// the file system's error (FileSystemError).

#include "larder/box/box_event.h"
#include "larder/box/box_listenable.h"
#include "larder/box/key.h"
#include "larder/box/keystore.h"
#include "larder/box/watchable_box.h"
#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tunora::larder {

// Views in key order, evaluated when iterated (they show the box as it is at
// each step). Each element of a ValueView is a const Value&.
using KeyView = Keystore::View<Keystore::KeyOf>;
using ValueView = Keystore::View<Keystore::ValueOf>;
// A snapshot of a box's entries; iterates in key order.
using BoxMap = std::map<Key, Value, KeyLess>;
// Entries to write, in the order given.
using BoxEntries = std::vector<std::pair<Key, Value>>;

// The operations of any box.
class BoxBase : public WatchableBox, public std::enable_shared_from_this<BoxBase> {
public:
    // The lower-cased name; it also names the box's files.
    virtual const QString& name() const = 0;
    virtual bool isOpen() const = 0;
    // Whether values are read from the file on demand; false for every box
    // of this program.
    virtual bool lazy() const = 0;
    // The box file.
    virtual QString path() const = 0;

    virtual bool containsKey(const Key& key) const = 0;
    virtual qsizetype length() const = 0;
    bool isEmpty() const { return length() == 0; }
    bool isNotEmpty() const { return length() != 0; }
    virtual KeyView keys() const = 0;

    // putAll of one entry.
    virtual Task<> put(Key key, Value value) = 0;
    // deleteAll of one key (the `delete` of the box API).
    virtual Task<> remove(Key key) = 0;
    // Stores the value under the next integer key and gives that key. The
    // key is taken before the write: after a failed add the next add takes
    // the following one.
    virtual Task<std::int64_t> add(Value value) = 0;
    // One putAll under a fresh integer key per value; the keys in order.
    virtual Task<std::vector<std::int64_t>> addAll(std::vector<Value> values) = 0;
    // Empties the file, then the memory (one deletion event per key, in key
    // order); gives the number of entries removed. Writes started before it
    // land first and are removed; writes started after it survive it.
    virtual Task<qsizetype> clear() = 0;
    // Rewrites the box file with one frame per live key, when anything can be
    // dropped.
    virtual Task<> compact() = 0;
    // Waits for the box's pending file tasks, releases its file and lock and
    // forgets it in the registry. Closing a closed box does nothing.
    virtual Task<> close() = 0;

    // The box's change events (no key filter).
    BroadcastStream<BoxEvent> watch() override = 0;
    // A new, independent listenable of this box: callbacks run after changes
    // of the box, or only of the given keys.
    std::shared_ptr<BoxListenable> listenable(std::optional<std::vector<Key>> keys = std::nullopt) {
        return BoxX::listenable(shared_from_this(), std::move(keys));
    }
};

// Every box of this program: BoxBase with the value reads and batch writes.
class Box : public virtual BoxBase {
public:
    // The value stored under the key, or defaultValue when the box has no
    // entry for it (a key stored with null gives null).
    virtual Value get(const Key& key, Value defaultValue = Value()) const = 0;
    virtual ValueView values() const = 0;
    // A new map of every entry, in key order.
    virtual BoxMap toMap() const = 0;

    // One frame per entry, in the order given; one append.
    virtual Task<> putAll(BoxEntries entries) = 0;
    // A deletion frame for each key the box holds, in the order given; keys
    // it lacks are skipped; one append, or none when nothing changes.
    virtual Task<> deleteAll(std::vector<Key> keys) = 0;
};

}  // namespace tunora::larder
