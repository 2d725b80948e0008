#include "larder/box/keystore.h"

#include "larder/binary/storable.h"
#include "platform/core/error.h"

#include <algorithm>

namespace tunora::larder {

Keystore::Keystore(BoxEventNotifier notifier, const TypeRegistry* registry, std::optional<std::uint64_t> seed)
    : notifier_(std::move(notifier)), registry_(registry), store_(KeyCompare{}, seed) {}

FramePtr Keystore::insert(FramePtr frame, bool lazy, bool notify) {
    FramePtr displaced;
    // The frame itself, alive in the index or in the caller's hands after
    // `frame` has been moved into the index.
    const Frame& written = *frame;
    const Key& key = written.key();
    if (written.deleted()) {
        if (auto removed = store_.remove(key)) {
            displaced = std::move(*removed);
        }
    } else {
        if (key.isInt() && key.toInt() > autoIncrementValue_) {
            autoIncrementValue_ = key.toInt();
        }
        FramePtr stored = lazy ? Frame::toLazy(frame) : std::move(frame);
        if (auto old = store_.insert(key, std::move(stored))) {
            displaced = std::move(*old);
        }
    }
    if (displaced) {
        ++deletedEntries_;
    }
    if (notify && tells(written, displaced != nullptr)) {
        notifier_.notify(written);
    }
    return displaced;
}

bool Keystore::tells(const Frame& written, bool displaced) { return !written.deleted() || displaced; }

void Keystore::load(std::vector<FramePtr> frames) {
    if (store_.length() != 0) {
        for (FramePtr& frame : frames) {
            insert(std::move(frame), false, false);
        }
        return;
    }
    // Sorted by key, and by position in the file among frames of one key.
    // The index's hints order most pairs of keys (video ids among them)
    // without a look at the texts.
    struct Item {
        KeyCompare::Hint hint;
        const Key* key;
        std::uint32_t position;
    };
    std::vector<Item> items;
    items.reserve(frames.size());
    for (std::uint32_t i = 0; i < frames.size(); ++i) {
        const Key& key = frames[i]->key();
        items.push_back({KeyCompare::hint(key), &key, i});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.hint != b.hint) {
            return a.hint < b.hint;
        }
        const int order = defaultKeyComparator(*a.key, *b.key);
        return order != 0 ? order < 0 : a.position < b.position;
    });
    std::vector<std::pair<Key, FramePtr>> entries;
    entries.reserve(items.size());
    for (std::size_t i = 0; i < items.size();) {
        // The frames of one key, oldest first: each one that finds the key
        // present displaces its frame, and the last one says what stays.
        std::size_t end = i + 1;
        while (end < items.size() && defaultKeyComparator(*items[end].key, *items[i].key) == 0) {
            ++end;
        }
        bool present = false;
        for (std::size_t k = i; k < end; ++k) {
            const Frame& frame = *frames[items[k].position];
            if (present) {
                ++deletedEntries_;
            }
            present = !frame.deleted();
            if (present && frame.key().isInt() && frame.key().toInt() > autoIncrementValue_) {
                autoIncrementValue_ = frame.key().toInt();
            }
        }
        if (present) {
            FramePtr& last = frames[items[end - 1].position];
            entries.emplace_back(last->key(), std::move(last));
        }
        i = end;
    }
    store_.assignSorted(std::move(entries));
}

bool Keystore::beginTransaction(const std::vector<FramePtr>& frames, bool encoded) {
    // Refuse what the box file cannot hold before anything changes.
    for (const FramePtr& frame : frames) {
        if (!frame) {
            throw ProgramError(QStringLiteral("beginTransaction: a frame is missing"));
        }
        if (frame->lazy()) {
            throw ProgramError(QStringLiteral("beginTransaction: a lazy frame cannot be written"));
        }
        if (encoded) {
            continue;
        }
        if (registry_) {
            checkStorableFrame(*frame, *registry_);
        } else {
            checkStorableKey(frame->key());
        }
    }
    KeyTransaction transaction;
    // Keys that an earlier frame of this transaction already touched: the
    // frame displaced by a later frame of the same key is this transaction's
    // own, not what the key held before it. A single frame needs no table.
    // `firstOf` gives the position of the key's first frame, `inAdded` says
    // whether the key is in `added` already, by that position.
    const bool several = frames.size() > 1;
    KeyPositions firstOf;
    if (several) {
        firstOf.reset(frames.size());
    }
    std::vector<bool> inAdded(several ? frames.size() : 0);
    const auto keyAt = [&frames](std::size_t i) -> const Key& { return frames[i]->key(); };
    // The changes reach the listeners as one delivery: a batch of thousands
    // would otherwise post thousands.
    std::vector<BoxEvent> events;
    const bool told = notifier_.hasListener();
    if (told) {
        events.reserve(frames.size());
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FramePtr& frame = frames[i];
        const Key& key = frame->key();
        const std::size_t first = several ? firstOf.findOrAdd(key, i, keyAt) : i;
        if (!frame->deleted() && (!several || !inAdded[first])) {
            transaction.added.push_back(key);
            if (several) {
                inAdded[first] = true;
            }
        }
        const bool isFirst = first == i;
        const bool pendingBefore = isFirst && frame->deleted() && touchedByPending(key);
        FramePtr displaced = insert(frame, false, false);
        if (told && tells(*frame, displaced != nullptr)) {
            events.push_back(BoxEvent{key, frame->value()});
        }
        if (isFirst && (displaced || pendingBefore)) {
            transaction.deleted.emplace(key, std::move(displaced));
        }
    }
    notifier_.notifyAll(std::move(events));
    if (transaction.added.empty() && transaction.deleted.empty()) {
        return false;
    }
    transactions_.push_back(std::move(transaction));
    return true;
}

bool KeyTransaction::indexedHasAdded(const Key& key) const {
    const auto keyAt = [this](std::size_t i) -> const Key& { return added[i]; };
    if (addedIndex_.isEmpty()) {
        addedIndex_.reset(added.size());
        for (std::size_t i = 0; i < added.size(); ++i) {
            addedIndex_.findOrAdd(added[i], i, keyAt);
        }
    }
    return addedIndex_.contains(key, keyAt);
}

bool Keystore::touchedByPending(const Key& key) const {
    return std::any_of(transactions_.begin(), transactions_.end(),
                       [&key](const KeyTransaction& t) { return t.hasDeleted(key) || t.hasAdded(key); });
}

bool Keystore::needsDeletion(const Key& key) const { return containsKey(key) || touchedByPending(key); }

void Keystore::commitTransaction() {
    if (transactions_.empty()) {
        throw ProgramError(QStringLiteral("commitTransaction: no transaction is pending"));
    }
    transactions_.pop_front();
}

void Keystore::cancelTransaction() {
    if (transactions_.empty()) {
        throw ProgramError(QStringLiteral("cancelTransaction: no transaction is pending"));
    }
    KeyTransaction canceled = std::move(transactions_.front());
    transactions_.pop_front();
    std::vector<BoxEvent> events;

    // 1. Frames it displaced: hand each to the first later transaction that
    //    touched the key (its rollback restores it), else put it back.
    for (const auto& [key, frame] : canceled.deleted) {
        bool handed = false;
        for (KeyTransaction& later : transactions_) {
            if (later.hasDeleted(key) || later.hasAdded(key)) {
                later.deleted[key] = frame;
                handed = true;
                break;
            }
        }
        if (!handed && frame) {
            store_.insert(key, frame);
            events.push_back(BoxEvent{key, frame->value()});
        }
    }

    // 2. Keys it wrote: a key that did not exist before it goes, unless a
    //    later transaction wrote it; a later transaction that displaced this
    //    one's frame then deletes the key on its own rollback.
    for (const Key& key : canceled.added) {
        const auto before = canceled.deleted.find(key);
        const bool existedBefore = before != canceled.deleted.end() && before->second;
        bool claimed = false;
        for (KeyTransaction& later : transactions_) {
            if (later.hasDeleted(key)) {
                if (!existedBefore) {
                    later.deleted.erase(key);
                }
                claimed = true;
                break;
            }
            if (later.hasAdded(key)) {
                claimed = true;
                break;
            }
        }
        if (!claimed && !existedBefore) {
            if (store_.remove(key)) {
                events.push_back(BoxEvent{key, Value()});
            }
        }
    }
    notifier_.notifyAll(std::move(events));
}

Keystore::ClearMark Keystore::markForClear() const {
    ClearMark mark;
    auto add = [&mark](const FramePtr& frame) {
        if (frame && mark.set_.insert(frame.get()).second) {
            mark.frames_.push_back(frame);
        }
    };
    for (const FramePtr& frame : frames()) {
        add(frame);
    }
    for (const KeyTransaction& pending : transactions_) {
        for (const auto& entry : pending.deleted) {
            add(entry.second);
        }
    }
    return mark;
}

qsizetype Keystore::clear(const ClearMark& mark) {
    std::vector<Key> removed;
    for (auto it = store_.begin(); it != store_.end(); ++it) {
        if (mark.contains(it->value.get())) {
            removed.push_back(it->key);
        }
    }
    std::vector<BoxEvent> events;
    events.reserve(removed.size());
    for (const Key& key : removed) {
        store_.remove(key);
        events.push_back(BoxEvent{key, Value()});
    }
    notifier_.notifyAll(std::move(events));
    for (KeyTransaction& pending : transactions_) {
        std::erase_if(pending.deleted, [&mark](const auto& entry) { return mark.contains(entry.second.get()); });
    }
    deletedEntries_ = 0;
    autoIncrementValue_ = -1;
    for (auto it = store_.begin(); it != store_.end() && it->key.isInt(); ++it) {
        autoIncrementValue_ = it->key.toInt();
    }
    return qsizetype(removed.size());
}

qsizetype Keystore::clear() { return clear(markForClear()); }

}  // namespace tunora::larder
