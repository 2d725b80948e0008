#include "platform/value/value.h"

#include "platform/core/error.h"

#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TUNORA_ARENA_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUNORA_ARENA_CHECKS 1
#endif
#endif
#ifdef TUNORA_ARENA_CHECKS
#include <sanitizer/asan_interface.h>
#endif

namespace tunora {

// ---------------------------------------------------------------------------
// Names

QString kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Null: return QStringLiteral("Null");
        case ValueKind::Bool: return QStringLiteral("bool");
        case ValueKind::Integer: return QStringLiteral("int");
        case ValueKind::Double: return QStringLiteral("double");
        case ValueKind::Text: return QStringLiteral("String");
        case ValueKind::Bytes: return QStringLiteral("Uint8List");
        case ValueKind::List: return QStringLiteral("List");
        case ValueKind::Map: return QStringLiteral("Map");
        case ValueKind::DateTime: return QStringLiteral("DateTime");
        case ValueKind::BigInt: return QStringLiteral("BigInt");
        case ValueKind::Object: return QStringLiteral("Object");
    }
    return QStringLiteral("unknown");
}

QString elementKindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Any: return QStringLiteral("dynamic");
        case ElementKind::Integer: return QStringLiteral("int");
        case ElementKind::Double: return QStringLiteral("double");
        case ElementKind::Bool: return QStringLiteral("bool");
        case ElementKind::Text: return QStringLiteral("String");
    }
    return QStringLiteral("unknown");
}

// ---------------------------------------------------------------------------
// DateTime

DateTime DateTime::fromMicros(std::int64_t micros, bool isUtc) {
    DateTime dt;
    dt.micros_ = micros;
    dt.isUtc_ = isUtc;
    return dt;
}

DateTime DateTime::fromMillis(std::int64_t millis, bool isUtc) {
    return fromMicros(millis * 1000, isUtc);
}

DateTime DateTime::withoutZoneFromMicros(std::int64_t micros) {
    DateTime dt = fromMicros(micros, false);
    dt.withoutZone_ = true;
    return dt;
}

DateTime DateTime::fromQDateTime(const QDateTime& qdt) {
    return fromMillis(qdt.toMSecsSinceEpoch(), qdt.timeSpec() == Qt::UTC);
}

std::int64_t DateTime::millis() const {
    std::int64_t q = micros_ / 1000;
    if (micros_ % 1000 < 0) {
        --q;  // floor toward the past for instants before 1970
    }
    return q;
}

QDateTime DateTime::toQDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(millis(), isUtc_ ? Qt::UTC : Qt::LocalTime);
}

// ---------------------------------------------------------------------------
// BigInt

BigInt::BigInt(std::int64_t value) : digits_(std::to_string(value)) {}

std::optional<BigInt> BigInt::parse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    while (text.size() > 1 && text.front() == '0') {
        text.remove_prefix(1);
    }
    BigInt result;
    result.digits_.clear();
    if (negative && text != "0") {
        result.digits_.push_back('-');
    }
    result.digits_.append(text);
    return result;
}

// ---------------------------------------------------------------------------
// ValueArena
//
// Each block is [ Block: refs | payload bytes ][ bodies ... ] and is counted
// on its own: one for every body made in it that is not yet released, plus
// one for the arena while the block is the one it fills. The arena starts
// the count at kHeld and takes nothing per body it makes; when it moves on
// to the next block (or goes) it gives back kHeld less the bodies it made
// there, so no atomic operation runs while a document is built. A tree being
// freed gives back the holds of its bodies a block at a time (bodies made
// one after another lie in the same block), not one body at a time. Whoever
// takes a count to zero frees that block. Blocks are small, so bodies kept
// from a document keep only the blocks they lie in, not the whole document.
//
// Under the address sanitizer the room not handed out, a gap after each body
// and every released body are poisoned, so stray reads and writes in a
// block are caught as they are on the heap.

struct ValueArena::Block {
    std::atomic<std::uint64_t> refs{0};
    std::size_t payload = 0;

    static constexpr std::size_t headerSize() { return (sizeof(Block) + 15) / 16 * 16; }
    char* begin() noexcept { return reinterpret_cast<char*>(this) + headerSize(); }
};

namespace {
constexpr std::uint64_t kHeld = std::uint64_t(1) << 48;
constexpr std::size_t kMinBlockBytes = 512;
constexpr std::size_t kMaxBlockBytes = 8192;
#ifdef TUNORA_ARENA_CHECKS
constexpr std::size_t kGapBytes = 16;
#else
constexpr std::size_t kGapBytes = 0;
#endif

inline void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef TUNORA_ARENA_CHECKS
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}

inline void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef TUNORA_ARENA_CHECKS
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

void freeBlock(ValueArena::Block* block) noexcept {
    unpoison(block->begin(), block->payload);
    block->~Block();
    ::operator delete(block);
}

// Gives back the arena's hold on a block it made `made` bodies in.
void retire(ValueArena::Block* block, std::size_t made) noexcept {
    const std::uint64_t mine = kHeld - made;
    if (block->refs.fetch_sub(mine, std::memory_order_acq_rel) == mine) {
        freeBlock(block);
    }
}

// Whether the caller's hold on a body was the last one. A count of one
// read as such is the caller's own: nobody else can take a hold on the
// body meanwhile, so no atomic update is needed.
template <typename Body>
inline bool dropHold(Body* d) noexcept {
    return d->refs.load(std::memory_order_acquire) == 1 ||
           d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}
}  // namespace

ValueArena::Block* ValueArena::newBlock(std::size_t payload, std::uint64_t refs) {
    Block* block = new (::operator new(Block::headerSize() + payload)) Block;
    block->payload = payload;
    block->refs.store(refs, std::memory_order_relaxed);
    poison(block->begin(), payload);
    return block;
}

void* ValueArena::allocate(std::size_t bytes, Block*& in) {
    bytes = (bytes + 7) / 8 * 8;
    if (std::size_t(end_ - next_) < bytes + kGapBytes) {
        if (bytes + kGapBytes > kMaxBlockBytes / 2) {
            // A large body gets a block of its own, and the current block
            // keeps its room for the bodies after it.
            in = newBlock(bytes, 1);
            unpoison(in->begin(), bytes);
            return in->begin();
        }
        const std::size_t payload = std::max(
            std::clamp(nextBlockBytes_, kMinBlockBytes, kMaxBlockBytes), bytes + kGapBytes);
        Block* block = newBlock(payload, kHeld);
        if (block_) {
            retire(block_, made_);
        }
        block_ = block;
        made_ = 0;
        next_ = block->begin();
        end_ = next_ + payload;
        nextBlockBytes_ = std::min(payload * 2, kMaxBlockBytes);
    }
    void* body = next_;
    next_ += bytes + kGapBytes;
    unpoison(body, bytes);
    ++made_;
    in = block_;
    return body;
}

ValueArena::~ValueArena() {
    if (block_) {
        retire(block_, made_);
    }
}

void ValueArena::release(Block* block, std::uint64_t count) noexcept {
    if (block->refs.fetch_sub(count, std::memory_order_acq_rel) == count) {
        freeBlock(block);
    }
}

// The holds on arena blocks that the bodies of a tree being freed give
// back: counted while they fall in one block, given back when another block
// comes and when the tree is done.
struct Value::ArenaHolds {
    ValueArena::Block* block = nullptr;
    std::uint64_t count = 0;

    ArenaHolds() = default;
    ArenaHolds(const ArenaHolds&) = delete;
    ArenaHolds& operator=(const ArenaHolds&) = delete;
    ~ArenaHolds() { flush(); }

    // The body's bytes are done with; `in` is its block, or null for a body
    // of its own allocation.
    void free(ValueArena::Block* in, void* body, [[maybe_unused]] std::size_t bytes) noexcept {
        if (!in) {
            ::operator delete(body);
            return;
        }
        poison(body, bytes);
        if (in != block) {
            flush();
            block = in;
        }
        ++count;
    }

    void flush() noexcept {
        if (block) {
            ValueArena::release(block, count);
            block = nullptr;
            count = 0;
        }
    }
};

// ---------------------------------------------------------------------------
// List
//
// Like a map's (below), one allocation holds the counted header and room for
// the elements the list was made for:
//
//   [ Data: refs | size | capacity | room | items* | arena* | kind ][ Value × room ]
//
// `items` points at that room until the list outgrows it; then the elements
// move to a heap array of their own.

struct List::Data {
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    // The inline capacity it was made with.
    std::uint32_t room = 0;
    Value* items = nullptr;
    // The arena block it was made in; null for a body of its own allocation.
    ValueArena::Block* arena = nullptr;
    ElementKind kind = ElementKind::Any;

    Value* inlineItems() noexcept {
        return reinterpret_cast<Value*>(reinterpret_cast<char*>(this) + headerSize());
    }
    bool isInline() noexcept { return items == inlineItems(); }

    static constexpr std::size_t headerSize() {
        return (sizeof(Data) + alignof(Value) - 1) / alignof(Value) * alignof(Value);
    }
    std::size_t bytes() const { return headerSize() + std::size_t(room) * sizeof(Value); }

    static void checkCount(std::size_t count) {
        if (count > std::numeric_limits<std::uint32_t>::max()) {
            throw ProgramError(
                QStringLiteral("A list cannot hold %1 elements").arg(qulonglong(count)));
        }
    }

    static Data* create(std::size_t inlineCapacity, ElementKind kind, ValueArena* arena = nullptr) {
        checkCount(inlineCapacity);
        const std::size_t bytes = headerSize() + inlineCapacity * sizeof(Value);
        ValueArena::Block* block = nullptr;
        Data* d = new (arena ? arena->allocate(bytes, block) : ::operator new(bytes)) Data;
        d->items = d->inlineItems();
        d->capacity = std::uint32_t(inlineCapacity);
        d->room = std::uint32_t(inlineCapacity);
        d->kind = kind;
        d->arena = block;
        return d;
    }

    // Frees the body, its last hold dropped, with the values in it: the
    // last first, as readers lay out a body after its elements' bodies,
    // which memory then gives back in order, downwards.
    static void destroy(Data* d, Value::ArenaHolds& holds) noexcept {
        for (std::uint32_t i = d->size; i-- > 0;) {
            Value::destroyIn(d->items[i], holds);
        }
        if (!d->isInline()) {
            ::operator delete(d->items);
        }
        ValueArena::Block* arena = d->arena;
        const std::size_t bytes = d->bytes();
        d->~Data();
        holds.free(arena, d, bytes);
    }

    static void release(Data* d) noexcept {
        if (d && dropHold(d)) {
            Value::ArenaHolds holds;
            destroy(d, holds);
        }
    }

    void grow(std::size_t wanted) {
        const std::size_t next = std::max<std::size_t>({wanted, 4, std::size_t(capacity) * 2});
        checkCount(next);
        Value* fresh = static_cast<Value*>(::operator new(next * sizeof(Value)));
        std::uninitialized_move_n(items, size, fresh);
        std::destroy_n(items, size);
        if (!isInline()) {
            ::operator delete(items);
        }
        items = fresh;
        capacity = std::uint32_t(next);
    }

    void insertAt(std::size_t pos, Value&& value) {
        if (size == capacity) {
            grow(std::size_t(size) + 1);
        }
        if (pos == size) {
            new (items + size) Value(std::move(value));
        } else {
            new (items + size) Value(std::move(items[size - 1]));
            std::move_backward(items + pos, items + size - 1, items + size);
            items[pos] = std::move(value);
        }
        ++size;
    }

    void eraseAt(std::size_t pos) {
        std::move(items + pos + 1, items + size, items + pos);
        --size;
        std::destroy_at(items + size);
    }
};

List::List() : d_(Data::create(0, ElementKind::Any)) {}

List::List(ElementKind kind) : d_(Data::create(0, kind)) {}

List::List(std::initializer_list<Value> items) : d_(Data::create(items.size(), ElementKind::Any)) {
    for (const Value& v : items) {
        Value copy = v;
        d_->insertAt(d_->size, std::move(copy));
    }
}

List::List(ElementKind kind, std::initializer_list<Value> items)
    : d_(Data::create(items.size(), kind)) {
    for (const Value& v : items) {
        append(v);
    }
}

List List::withCapacity(qsizetype capacity, ElementKind kind) {
    return List(Data::create(std::size_t(std::max<qsizetype>(0, capacity)), kind));
}

List List::withCapacity(qsizetype capacity, ElementKind kind, ValueArena& arena) {
    return List(Data::create(std::size_t(std::max<qsizetype>(0, capacity)), kind, &arena));
}

List List::takeRead(Value* items, qsizetype count, ValueArena& arena) {
    Data* d = Data::create(std::size_t(count), ElementKind::Any, &arena);
    if (count > 0) {
        std::memcpy(static_cast<void*>(d->items), static_cast<const void*>(items),
                    std::size_t(count) * sizeof(Value));
    }
    d->size = std::uint32_t(count);
    return List(d);
}

List::List(const List& other) noexcept : d_(other.d_) {
    if (d_) {
        d_->refs.fetch_add(1, std::memory_order_relaxed);
    }
}

List::List(List&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}

List& List::operator=(const List& other) noexcept {
    if (d_ != other.d_) {
        List copy(other);
        std::swap(d_, copy.d_);
    }
    return *this;
}

List& List::operator=(List&& other) noexcept {
    if (this != &other) {
        // Released after taking the other's body, which may lie in this one.
        Data* old = std::exchange(d_, std::exchange(other.d_, nullptr));
        Data::release(old);
    }
    return *this;
}

List::~List() { Data::release(d_); }

// A moved-from list has no body: it reads as an empty untyped list, and the
// first change gives it a fresh one.
List::Data& List::body() {
    if (!d_) {
        d_ = Data::create(0, ElementKind::Any);
    }
    return *d_;
}

ElementKind List::elementKind() const { return d_ ? d_->kind : ElementKind::Any; }
qsizetype List::size() const { return d_ ? qsizetype(d_->size) : 0; }

const Value& List::at(qsizetype index) const {
    if (index < 0 || index >= size()) {
        throw ProgramError(
            QStringLiteral("RangeError (index): Invalid value: Not in inclusive range 0..%1: %2")
                .arg(size() - 1)
                .arg(index));
    }
    return d_->items[std::size_t(index)];
}

void List::check(const Value& value) const {
    const ElementKind kind = elementKind();
    if (kind == ElementKind::Any || value.isNull()) {
        return;
    }
    const bool fits = (kind == ElementKind::Integer && value.isInteger()) ||
                      (kind == ElementKind::Double && value.isDouble()) ||
                      (kind == ElementKind::Bool && value.isBool()) ||
                      (kind == ElementKind::Text && value.isText());
    if (!fits) {
        throw ProgramError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                               .arg(value.typeName(), elementKindName(kind)));
    }
}

void List::set(qsizetype index, Value value) {
    at(index);  // bounds check
    check(value);
    d_->items[std::size_t(index)] = std::move(value);
}

void List::append(Value value) {
    check(value);
    Data& d = body();
    d.insertAt(d.size, std::move(value));
}

void List::insert(qsizetype index, Value value) {
    if (index < 0 || index > size()) {
        throw ProgramError(
            QStringLiteral("RangeError (index): Invalid value: Not in inclusive range 0..%1: %2")
                .arg(size())
                .arg(index));
    }
    check(value);
    body().insertAt(std::size_t(index), std::move(value));
}

void List::removeAt(qsizetype index) {
    at(index);
    d_->eraseAt(std::size_t(index));
}

void List::clear() {
    if (d_) {
        std::destroy_n(d_->items, d_->size);
        d_->size = 0;
    }
}

void List::reserve(qsizetype capacity) {
    if (capacity > qsizetype(body().capacity)) {
        d_->grow(std::size_t(capacity));
    }
}

List::const_iterator List::begin() const { return d_ ? d_->items : nullptr; }
List::const_iterator List::end() const { return d_ ? d_->items + d_->size : nullptr; }
std::span<const Value> List::items() const { return {begin(), std::size_t(size())}; }

List List::deepCopy() const {
    List copy = withCapacity(size(), elementKind());
    for (const Value& v : *this) {
        copy.d_->insertAt(copy.d_->size, v.deepCopy());
    }
    return copy;
}

bool operator==(const List& a, const List& b) {
    return a.d_ == b.d_ || (a.elementKind() == b.elementKind() &&
                            std::equal(a.begin(), a.end(), b.begin(), b.end()));
}

// ---------------------------------------------------------------------------
// Map
//
// One allocation holds the counted header and, after it, room for the
// entries the map was made for:
//
//   [ Data: refs | size | capacity | room | entries* | index* | arena* ][ Entry × room ]
//
// `entries` points at that trailing room until the map outgrows it; then the
// entries move to a heap array of their own and the room stays unused.
// Entries are kept in insertion order. Small maps are searched linearly; past
// kIndexThreshold entries an open table of positions by the keys' hashes is
// built on the first lookup and kept in step with inserts. A removal shifts
// the positions after it, so it drops the table, which the next lookup
// rebuilds.

namespace {
constexpr std::size_t kIndexThreshold = 8;

// Readers share one text per distinct key, so equal keys are mostly the same
// text and the size tells most others apart.
inline bool sameKey(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Positions of entries, in slots found by the hash of their keys; at most
// half full, so probes stay short. Empty (and finding nothing) until made.
// One pointer, to [ mask | slots ].
class PositionTable {
  public:
    PositionTable() = default;
    explicit PositionTable(std::size_t count) {
        const std::size_t slots = std::bit_ceil(std::max<std::size_t>(count * 2, 16));
        table_ = static_cast<Table*>(::operator new(sizeof(Table) + slots * sizeof(std::uint32_t)));
        table_->mask = slots - 1;
        std::fill_n(table_->slots(), slots, kEmpty);
    }
    PositionTable(PositionTable&& other) noexcept : table_(std::exchange(other.table_, nullptr)) {}
    PositionTable& operator=(PositionTable&& other) noexcept {
        std::swap(table_, other.table_);
        return *this;
    }
    ~PositionTable() { reset(); }

    explicit operator bool() const { return table_ != nullptr; }
    void reset() { ::operator delete(std::exchange(table_, nullptr)); }
    bool hasRoomFor(std::size_t count) const { return count * 2 <= table_->mask + 1; }

    // The position of the key, or -1.
    std::ptrdiff_t find(const Map::Entry* entries, const QString& key) const {
        const std::size_t mask = table_->mask;
        const std::uint32_t* slots = table_->slots();
        for (std::size_t s = qHash(key) & mask; slots[s] != kEmpty; s = (s + 1) & mask) {
            if (sameKey(entries[slots[s]].first, key)) {
                return slots[s];
            }
        }
        return -1;
    }

    // Records the entry at `position`; when an equal key is recorded already,
    // records nothing and gives that key's position, else -1.
    std::ptrdiff_t add(const Map::Entry* entries, std::uint32_t position) {
        const QString& key = entries[position].first;
        const std::size_t mask = table_->mask;
        std::uint32_t* slots = table_->slots();
        std::size_t s = qHash(key) & mask;
        for (; slots[s] != kEmpty; s = (s + 1) & mask) {
            if (sameKey(entries[slots[s]].first, key)) {
                return slots[s];
            }
        }
        slots[s] = position;
        return -1;
    }

  private:
    static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
    struct Table {
        std::size_t mask;
        std::uint32_t* slots() noexcept { return reinterpret_cast<std::uint32_t*>(this + 1); }
    };
    Table* table_ = nullptr;
};
}  // namespace

struct Map::Data {
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
    // The inline capacity it was made with.
    std::uint32_t room = 0;
    Entry* entries = nullptr;
    mutable PositionTable index;
    // The arena block it was made in; null for a body of its own allocation.
    ValueArena::Block* arena = nullptr;

    Entry* inlineEntries() noexcept {
        return reinterpret_cast<Entry*>(reinterpret_cast<char*>(this) + headerSize());
    }
    bool isInline() noexcept { return entries == inlineEntries(); }

    // The header rounded up to the entries' alignment; the room follows it.
    static constexpr std::size_t headerSize() {
        return (sizeof(Data) + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
    }
    std::size_t bytes() const { return headerSize() + std::size_t(room) * sizeof(Entry); }

    static Data* create(std::size_t inlineCapacity, ValueArena* arena = nullptr) {
        if (inlineCapacity > std::numeric_limits<std::uint32_t>::max()) {
            throw ProgramError(
                QStringLiteral("A map cannot hold %1 entries").arg(qulonglong(inlineCapacity)));
        }
        const std::size_t bytes = headerSize() + inlineCapacity * sizeof(Entry);
        ValueArena::Block* block = nullptr;
        Data* d = new (arena ? arena->allocate(bytes, block) : ::operator new(bytes)) Data;
        d->entries = d->inlineEntries();
        d->capacity = std::uint32_t(inlineCapacity);
        d->room = std::uint32_t(inlineCapacity);
        d->arena = block;
        return d;
    }

    // Frees the body, its last hold dropped, with the entries in it, the
    // last first as in a list's.
    static void destroy(Data* d, Value::ArenaHolds& holds) noexcept {
        for (std::uint32_t i = d->size; i-- > 0;) {
            Entry& e = d->entries[i];
            e.first.~QString();
            Value::destroyIn(e.second, holds);
        }
        if (!d->isInline()) {
            ::operator delete(d->entries);
        }
        ValueArena::Block* arena = d->arena;
        const std::size_t bytes = d->bytes();
        d->~Data();
        holds.free(arena, d, bytes);
    }

    static void release(Data* d) noexcept {
        if (d && dropHold(d)) {
            Value::ArenaHolds holds;
            destroy(d, holds);
        }
    }

    void grow(std::size_t wanted) {
        const std::size_t next = std::max<std::size_t>({wanted, 4, std::size_t(capacity) * 2});
        if (next > std::numeric_limits<std::uint32_t>::max()) {
            throw ProgramError(
                QStringLiteral("A map cannot hold %1 entries").arg(qulonglong(next)));
        }
        Entry* fresh = static_cast<Entry*>(::operator new(next * sizeof(Entry)));
        std::uninitialized_move_n(entries, size, fresh);
        std::destroy_n(entries, size);
        if (!isInline()) {
            ::operator delete(entries);
        }
        entries = fresh;
        capacity = std::uint32_t(next);
    }

    template <typename K>
    void append(K&& key, Value&& value) {
        if (size == capacity) {
            grow(std::size_t(size) + 1);
        }
        new (entries + size) Entry(std::forward<K>(key), std::move(value));
        ++size;
    }

    void eraseAt(std::size_t pos) {
        std::move(entries + pos + 1, entries + size, entries + pos);
        --size;
        std::destroy_at(entries + size);
    }

    bool hasRepeatedKeys() const;

    const PositionTable& ensureIndex() const {
        if (!index) {
            index = PositionTable(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                index.add(entries, i);
            }
        }
        return index;
    }

    std::ptrdiff_t position(const QString& key) const {
        if (size <= kIndexThreshold) {
            for (std::size_t i = 0; i < size; ++i) {
                if (entries[i].first == key) {
                    return std::ptrdiff_t(i);
                }
            }
            return -1;
        }
        return ensureIndex().find(entries, key);
    }
};

Map::Map() : d_(Data::create(0)) {}

Map::Map(std::initializer_list<Entry> entries) : d_(Data::create(entries.size())) {
    for (const Entry& e : entries) {
        insert(e.first, e.second);
    }
}

Map Map::withCapacity(qsizetype capacity) {
    return Map(Data::create(std::size_t(std::max<qsizetype>(0, capacity))));
}

Map Map::withCapacity(qsizetype capacity, ValueArena& arena) {
    return Map(Data::create(std::size_t(std::max<qsizetype>(0, capacity)), &arena));
}

Map Map::takeRead(Entry* entries, qsizetype count, ValueArena& arena) {
    Data* d = Data::create(std::size_t(count), &arena);
    if (count > 0) {
        std::memcpy(static_cast<void*>(d->entries), static_cast<const void*>(entries),
                    std::size_t(count) * sizeof(Entry));
    }
    d->size = std::uint32_t(count);
    return Map(d);
}

Map::Map(const Map& other) noexcept : d_(other.d_) {
    if (d_) {
        d_->refs.fetch_add(1, std::memory_order_relaxed);
    }
}

Map::Map(Map&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}

Map& Map::operator=(const Map& other) noexcept {
    if (d_ != other.d_) {
        Map copy(other);
        std::swap(d_, copy.d_);
    }
    return *this;
}

Map& Map::operator=(Map&& other) noexcept {
    if (this != &other) {
        // Released after taking the other's body, which may lie in this one.
        Data* old = std::exchange(d_, std::exchange(other.d_, nullptr));
        Data::release(old);
    }
    return *this;
}

Map::~Map() { Data::release(d_); }

// A moved-from map has no body: it reads as empty, and the first change gives
// it a fresh one.
Map::Data& Map::body() {
    if (!d_) {
        d_ = Data::create(0);
    }
    return *d_;
}

qsizetype Map::size() const { return d_ ? qsizetype(d_->size) : 0; }
bool Map::contains(const QString& key) const { return find(key) != nullptr; }

const Value* Map::find(const QString& key) const {
    const std::ptrdiff_t pos = d_ ? d_->position(key) : -1;
    return pos < 0 ? nullptr : &d_->entries[pos].second;
}

const Value& Map::value(const QString& key) const {
    const Value* v = find(key);
    return v ? *v : Value::null();
}

void Map::insert(const QString& key, Value value) {
    Data& d = body();
    const std::ptrdiff_t pos = d.position(key);
    if (pos >= 0) {
        d.entries[pos].second = std::move(value);
        return;
    }
    d.append(key, std::move(value));
    if (d.index && d.index.hasRoomFor(d.size)) {
        d.index.add(d.entries, d.size - 1);
    } else {
        d.index.reset();
    }
}

void Map::appendRead(const QString& key, Value&& value) {
    Data& d = body();
    d.append(key, std::move(value));
    d.index.reset();
}

void Map::appendRead(QString&& key, Value&& value) {
    Data& d = body();
    d.append(std::move(key), std::move(value));
    d.index.reset();
}

bool Map::Data::hasRepeatedKeys() const {
    constexpr std::size_t kPairwiseLimit = 16;
    if (size <= kPairwiseLimit) {
        for (std::size_t i = 1; i < size; ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (sameKey(entries[i].first, entries[j].first)) {
                    return true;
                }
            }
        }
        return false;
    }
    PositionTable table(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        if (table.add(entries, i) >= 0) {
            return true;
        }
    }
    return false;
}

void Map::mergeRepeatedKeys() {
    if (!d_ || !d_->hasRepeatedKeys()) {
        return;
    }
    // Rare (a document that repeats a key): put the entries again one by one.
    std::vector<Entry> read(std::make_move_iterator(d_->entries),
                            std::make_move_iterator(d_->entries + d_->size));
    clear();
    for (Entry& e : read) {
        insert(e.first, std::move(e.second));
    }
}

bool Map::remove(const QString& key) {
    const std::ptrdiff_t pos = d_ ? d_->position(key) : -1;
    if (pos < 0) {
        return false;
    }
    d_->eraseAt(std::size_t(pos));
    d_->index.reset();
    return true;
}

void Map::clear() {
    if (!d_) {
        return;
    }
    std::destroy_n(d_->entries, d_->size);
    d_->size = 0;
    d_->index.reset();
}

void Map::reserve(qsizetype capacity) {
    if (capacity > qsizetype(body().capacity)) {
        d_->grow(std::size_t(capacity));
    }
}

QStringList Map::keys() const {
    QStringList out;
    out.reserve(size());
    for (const Entry& e : *this) {
        out.append(e.first);
    }
    return out;
}

Map::const_iterator Map::begin() const { return d_ ? d_->entries : nullptr; }
Map::const_iterator Map::end() const { return d_ ? d_->entries + d_->size : nullptr; }
std::span<const Map::Entry> Map::items() const {
    return d_ ? std::span<const Entry>(d_->entries, d_->size) : std::span<const Entry>();
}

Map Map::deepCopy() const {
    Map copy = withCapacity(size());
    for (const Entry& e : *this) {
        copy.d_->append(e.first, e.second.deepCopy());
    }
    return copy;
}

bool operator==(const Map& a, const Map& b) {
    return a.d_ == b.d_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// ---------------------------------------------------------------------------
// Value

static_assert(sizeof(Value) == 32, "a value is its 24-byte payload and its kind");

const Value& Value::null() {
    static const Value kNull;
    return kNull;
}

Value::Value(BigInt big) : kind_(ValueKind::BigInt) { p_.bigInt = new BigInt(std::move(big)); }

Value Value::bytes(QByteArray data) {
    Value v;
    v.kind_ = ValueKind::Bytes;
    new (&v.p_.bytes) QByteArray(std::move(data));
    return v;
}

Value Value::object(std::shared_ptr<const ValueObject> object) {
    Value v;
    if (object) {
        v.kind_ = ValueKind::Object;
        new (&v.p_.object) std::shared_ptr<const ValueObject>(std::move(object));
    }
    return v;
}

Value::Value(const Value& other) : kind_(other.kind_) {
    switch (kind_) {
        case ValueKind::Null: break;
        case ValueKind::Bool: p_.b = other.p_.b; break;
        case ValueKind::Integer: p_.i = other.p_.i; break;
        case ValueKind::Double: p_.d = other.p_.d; break;
        case ValueKind::Text: new (&p_.text) QString(other.p_.text); break;
        case ValueKind::Bytes: new (&p_.bytes) QByteArray(other.p_.bytes); break;
        case ValueKind::List: new (&p_.list) List(other.p_.list); break;
        case ValueKind::Map: new (&p_.map) Map(other.p_.map); break;
        case ValueKind::DateTime: new (&p_.dateTime) DateTime(other.p_.dateTime); break;
        case ValueKind::BigInt:
            p_.bigInt = other.p_.bigInt ? new BigInt(*other.p_.bigInt) : nullptr;
            break;
        case ValueKind::Object:
            new (&p_.object) std::shared_ptr<const ValueObject>(other.p_.object);
            break;
    }
}

void Value::takeFrom(Value& other) noexcept {
    kind_ = other.kind_;
    switch (kind_) {
        case ValueKind::Null: break;
        case ValueKind::Bool: p_.b = other.p_.b; break;
        case ValueKind::Integer: p_.i = other.p_.i; break;
        case ValueKind::Double: p_.d = other.p_.d; break;
        case ValueKind::Text: new (&p_.text) QString(std::move(other.p_.text)); break;
        case ValueKind::Bytes: new (&p_.bytes) QByteArray(std::move(other.p_.bytes)); break;
        case ValueKind::List: new (&p_.list) List(std::move(other.p_.list)); break;
        case ValueKind::Map: new (&p_.map) Map(std::move(other.p_.map)); break;
        case ValueKind::DateTime: new (&p_.dateTime) DateTime(other.p_.dateTime); break;
        case ValueKind::BigInt: p_.bigInt = std::exchange(other.p_.bigInt, nullptr); break;
        case ValueKind::Object:
            new (&p_.object) std::shared_ptr<const ValueObject>(std::move(other.p_.object));
            break;
    }
}

Value& Value::operator=(const Value& other) {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        // Taken out first: the other may lie inside what this value holds.
        Value taken(std::move(other));
        if (!isTrivialKind(kind_)) {
            destroy();
        }
        takeFrom(taken);
    }
    return *this;
}

void Value::destroy() noexcept {
    switch (kind_) {
        case ValueKind::Text: p_.text.~QString(); break;
        case ValueKind::Bytes: p_.bytes.~QByteArray(); break;
        case ValueKind::List: p_.list.~List(); break;
        case ValueKind::Map: p_.map.~Map(); break;
        case ValueKind::BigInt: delete p_.bigInt; break;
        case ValueKind::Object: p_.object.~shared_ptr(); break;
        default: break;
    }
}

void Value::destroyIn(Value& value, ArenaHolds& holds) noexcept {
    switch (value.kind_) {
        case ValueKind::List:
            if (List::Data* d = std::exchange(value.p_.list.d_, nullptr); d && dropHold(d)) {
                List::Data::destroy(d, holds);
            }
            break;
        case ValueKind::Map:
            if (Map::Data* d = std::exchange(value.p_.map.d_, nullptr); d && dropHold(d)) {
                Map::Data::destroy(d, holds);
            }
            break;
        case ValueKind::Text: value.p_.text.~QString(); break;
        default:
            if (!isTrivialKind(value.kind_)) {
                value.destroy();
            }
            break;
    }
}

void Value::wrongKind(ValueKind wanted) const {
    throw ProgramError(QStringLiteral("type '%1' is not a subtype of type '%2'")
                           .arg(typeName(), kindName(wanted)));
}

bool Value::toBool() const {
    if (!isBool()) {
        wrongKind(ValueKind::Bool);
    }
    return p_.b;
}

std::int64_t Value::toInteger() const {
    if (!isInteger()) {
        wrongKind(ValueKind::Integer);
    }
    return p_.i;
}

double Value::toDouble() const {
    if (isInteger()) {
        return double(p_.i);
    }
    if (!isDouble()) {
        wrongKind(ValueKind::Double);
    }
    return p_.d;
}

const QString& Value::toText() const {
    if (!isText()) {
        wrongKind(ValueKind::Text);
    }
    return p_.text;
}

const QByteArray& Value::toBytes() const {
    if (!isBytes()) {
        wrongKind(ValueKind::Bytes);
    }
    return p_.bytes;
}

List Value::toList() const { return asList(); }

Map Value::toMap() const { return asMap(); }

const List& Value::asList() const {
    if (!isList()) {
        wrongKind(ValueKind::List);
    }
    return p_.list;
}

const Map& Value::asMap() const {
    if (!isMap()) {
        wrongKind(ValueKind::Map);
    }
    return p_.map;
}

const DateTime& Value::toDateTime() const {
    if (!isDateTime()) {
        wrongKind(ValueKind::DateTime);
    }
    return p_.dateTime;
}

namespace {
// What a moved-from big integer reads as.
const BigInt& zeroBigInt() {
    static const BigInt kZero;
    return kZero;
}
}  // namespace

const BigInt& Value::toBigInt() const {
    if (!isBigInt()) {
        wrongKind(ValueKind::BigInt);
    }
    return p_.bigInt ? *p_.bigInt : zeroBigInt();
}

const std::shared_ptr<const ValueObject>& Value::toObject() const {
    if (!isObject()) {
        wrongKind(ValueKind::Object);
    }
    return p_.object;
}

QString Value::textOr(const QString& fallback) const { return isText() ? p_.text : fallback; }

std::optional<std::int64_t> Value::integerOrNone() const {
    if (isInteger()) {
        return p_.i;
    }
    return std::nullopt;
}

const Value& Value::operator[](const QString& key) const {
    if (isNull()) {
        return null();
    }
    if (!isMap()) {
        throw ProgramError(
            QStringLiteral("Cannot read key '%1' of a value of type '%2'").arg(key, typeName()));
    }
    return p_.map.value(key);
}

const Value& Value::operator[](qsizetype index) const {
    if (isNull()) {
        return null();
    }
    if (!isList()) {
        throw ProgramError(QStringLiteral("Cannot read index %1 of a value of type '%2'")
                               .arg(index)
                               .arg(typeName()));
    }
    return p_.list.at(index);
}

QString Value::typeName() const {
    switch (kind()) {
        case ValueKind::List:
            return QStringLiteral("List<%1>").arg(elementKindName(p_.list.elementKind()));
        case ValueKind::DateTime:
            return p_.dateTime.withoutZone() ? QStringLiteral("DateTimeWithoutTZ")
                                             : QStringLiteral("DateTime");
        case ValueKind::Object: return p_.object->typeName();
        default: return kindName(kind());
    }
}

Value Value::deepCopy() const {
    switch (kind()) {
        case ValueKind::List: return Value(p_.list.deepCopy());
        case ValueKind::Map: return Value(p_.map.deepCopy());
        default: return *this;
    }
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
        case ValueKind::Null: return true;
        case ValueKind::Bool: return a.p_.b == b.p_.b;
        case ValueKind::Integer: return a.p_.i == b.p_.i;
        case ValueKind::Double: {
            const double x = a.p_.d;
            const double y = b.p_.d;
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case ValueKind::Text: return a.p_.text == b.p_.text;
        case ValueKind::Bytes: return a.p_.bytes == b.p_.bytes;
        case ValueKind::List: return a.p_.list == b.p_.list;
        case ValueKind::Map: return a.p_.map == b.p_.map;
        case ValueKind::DateTime: return a.p_.dateTime == b.p_.dateTime;
        case ValueKind::BigInt: return a.toBigInt() == b.toBigInt();
        case ValueKind::Object: {
            const auto& x = a.p_.object;
            const auto& y = b.p_.object;
            return x == y || x->equals(*y);
        }
    }
    return false;
}

bool identical(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
        case ValueKind::List: return a.p_.list.identical(b.p_.list);
        case ValueKind::Map: return a.p_.map.identical(b.p_.map);
        case ValueKind::Object: return a.p_.object == b.p_.object;
        default: return a == b;
    }
}

}  // namespace tunora
