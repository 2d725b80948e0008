#pragma once

// Value: the one dynamic type that carries service data, store records,
// settings, backups and request bodies through the program.
//
// Kinds: null, bool, integer (int64), double, text (QString, UTF-16), bytes,
// list, map, date-time, big integer, and an extension object for types a
// subsystem defines (the store's object list).
//
// Semantics, as in a dynamic language:
// - Lists, maps and objects are shared by reference: copying a Value, List or
//   Map shares the collection, and a change through one copy is seen through
//   all. identical() tells whether two values are the same collection;
//   deepCopy() makes an independent one.
// - operator== is deep equality of everything a reader can observe: kinds
//   (integer 3 differs from double 3.0), a list's element kind, and a map's
//   entry order. A double NaN equals NaN so that a value equals its copy.
// - Maps keep insertion order. Replacing the value of a present key keeps the
//   key's position; removing a key closes the gap. Lookup is by hash once a
//   map grows past a few entries. A missing key reads as null.
// - A list carries its declared element kind. A typed list accepts elements
//   of its kind or null and refuses others with ProgramError.
// - A moved-from list or map is empty and usable: it reads as empty, shares
//   nothing with the one it was moved into, and takes changes as a new
//   collection. A moved-from value keeps its kind and holds an empty one.
// - Values must not contain themselves; copying or comparing a cyclic value
//   does not terminate.
//
// Error contract: the to…() accessors and typed-list mutations throw
// ProgramError on a value of the wrong kind; nothing else here throws.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tunora {

class Value;

enum class ValueKind : std::uint8_t {
    Null,
    Bool,
    Integer,
    Double,
    Text,
    Bytes,
    List,
    Map,
    DateTime,
    BigInt,
    Object,
};

// The declared element kind of a list.
enum class ElementKind : std::uint8_t { Any, Integer, Double, Bool, Text };

QString kindName(ValueKind kind);
QString elementKindName(ElementKind kind);

// An instant with microsecond precision, in UTC or in local time. The flag
// `withoutZone` marks the zone-less variant the store keeps apart (it is always
// local time); it counts for equality and for the store's type choice.
class DateTime {
  public:
    DateTime() = default;
    static DateTime fromMicros(std::int64_t micros, bool isUtc = true);
    static DateTime fromMillis(std::int64_t millis, bool isUtc = true);
    static DateTime withoutZoneFromMicros(std::int64_t micros);
    static DateTime fromQDateTime(const QDateTime& dt);

    std::int64_t micros() const { return micros_; }
    // Whole milliseconds since the epoch, floored (toward the past before 1970).
    std::int64_t millis() const;
    bool isUtc() const { return isUtc_; }
    bool withoutZone() const { return withoutZone_; }
    QDateTime toQDateTime() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;

  private:
    std::int64_t micros_ = 0;
    bool isUtc_ = true;
    bool withoutZone_ = false;
};

// An integer of any size, held as its canonical decimal text: an optional
// minus sign and digits without leading zeros ("0" for zero, never "-0").
class BigInt {
  public:
    BigInt() = default;
    explicit BigInt(std::int64_t value);
    // Accepts an optional sign ('+' or '-') and at least one ASCII digit.
    static std::optional<BigInt> parse(std::string_view text);

    const std::string& toString() const { return digits_; }
    bool isNegative() const { return !digits_.empty() && digits_[0] == '-'; }

    friend bool operator==(const BigInt&, const BigInt&) = default;

  private:
    std::string digits_ = "0";
};

// A value type that a subsystem defines and the platform only carries.
class ValueObject {
  public:
    virtual ~ValueObject() = default;
    // The name of the type, as shown in messages.
    virtual QString typeName() const = 0;
    // Deep equality with another object; the default is identity.
    virtual bool equals(const ValueObject& other) const { return this == &other; }
};

// Room for the lists and maps a reader builds from one document, laid out
// in the order they are made, taken in blocks of a few kilobytes instead of
// one allocation each. The bodies made in it stay ordinary shared bodies:
// counted, copied, changed and freed on any thread like any other. A block
// goes when the arena has moved past it and every body made in it is gone,
// so a body kept from a document keeps the block it lies in; a body that
// grows past the room it was made with moves its elements to an allocation
// of its own.
//
// The arena itself belongs to the one thread that reads the document.
class ValueArena {
  public:
    // sizeHint: about how many bytes the document's bodies take; small
    // documents get a first block that fits them.
    explicit ValueArena(std::size_t sizeHint = 0) noexcept : nextBlockBytes_(sizeHint) {}
    ~ValueArena();
    ValueArena(const ValueArena&) = delete;
    ValueArena& operator=(const ValueArena&) = delete;

    // The blocks' layout, known to value.cpp only.
    struct Block;

  private:
    friend class List;
    friend class Map;
    friend class Value;
    // Bytes for one body, counted as one hold on the block they lie in,
    // which goes to `in`.
    void* allocate(std::size_t bytes, Block*& in);
    // Drops `count` holds on a block whose bodies are done with.
    static void release(Block* block, std::uint64_t count) noexcept;
    static Block* newBlock(std::size_t payload, std::uint64_t refs);

    Block* block_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
    std::size_t made_ = 0;
    std::size_t nextBlockBytes_;
};

class List {
  public:
    using const_iterator = const Value*;

    List();
    explicit List(ElementKind kind);
    List(std::initializer_list<Value> items);
    List(ElementKind kind, std::initializer_list<Value> items);
    // An empty list with room for `capacity` elements in its own allocation:
    // readers that know the size up front (JSON, the store) build lists with
    // one allocation instead of two.
    static List withCapacity(qsizetype capacity, ElementKind kind = ElementKind::Any);
    // The same, the body made in the arena.
    static List withCapacity(qsizetype capacity, ElementKind kind, ValueArena& arena);
    // For readers that gather a list's elements before they make it (JSON):
    // an untyped list made in the arena that takes over the `count` values
    // at `items`. They are relocated byte for byte (a value holds nothing
    // that points into itself), so the storage at `items` holds no live
    // values afterwards and is not to be destroyed as such.
    static List takeRead(Value* items, qsizetype count, ValueArena& arena);

    List(const List& other) noexcept;
    List(List&& other) noexcept;
    List& operator=(const List& other) noexcept;
    List& operator=(List&& other) noexcept;
    ~List();

    ElementKind elementKind() const;
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // Bounds are checked: an index out of range throws ProgramError.
    const Value& at(qsizetype index) const;
    const Value& operator[](qsizetype index) const { return at(index); }
    void set(qsizetype index, Value value);

    void append(Value value);
    void insert(qsizetype index, Value value);
    void removeAt(qsizetype index);
    void clear();
    void reserve(qsizetype capacity);

    const_iterator begin() const;
    const_iterator end() const;
    // The elements, for bulk reads. Writes go through the checked mutators.
    std::span<const Value> items() const;

    bool identical(const List& other) const { return d_ ? d_ == other.d_ : this == &other; }
    List deepCopy() const;

    friend bool operator==(const List& a, const List& b);

  private:
    friend class Value;
    struct Data;
    explicit List(Data* d) noexcept : d_(d) {}
    void check(const Value& value) const;
    Data& body();
    // Shared by every copy and counted; null only in a moved-from list, which
    // reads as empty until a change gives it a body of its own.
    Data* d_;
};

class Map {
  public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = const Entry*;

    Map();
    Map(std::initializer_list<Entry> entries);
    // An empty map with room for `capacity` entries in its own allocation:
    // readers that know the size up front (JSON, the store) build maps with
    // one allocation instead of two.
    static Map withCapacity(qsizetype capacity);
    // The same, the body made in the arena.
    static Map withCapacity(qsizetype capacity, ValueArena& arena);
    // The same for a map's entries, as List::takeRead takes a list's; as
    // after appendRead(), mergeRepeatedKeys() follows unless no key came
    // twice.
    static Map takeRead(Entry* entries, qsizetype count, ValueArena& arena);

    Map(const Map& other) noexcept;
    Map(Map&& other) noexcept;
    Map& operator=(const Map& other) noexcept;
    Map& operator=(Map&& other) noexcept;
    ~Map();

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool contains(const QString& key) const;
    // The value of the key, or null when absent.
    const Value& value(const QString& key) const;
    const Value& operator[](const QString& key) const { return value(key); }
    // The value of the key, or nullptr when absent (tells absent from null).
    const Value* find(const QString& key) const;

    // Puts the key: a present key keeps its position, a new one goes last.
    void insert(const QString& key, Value value);
    // Readers that build a map from a document (JSON, the store) add its
    // entries in document order with appendRead(), which looks nothing up,
    // then call mergeRepeatedKeys() unless they know no key came twice: a
    // repeated key is left with its last value at its first position, as
    // insert() would have left it. In between the map is not to be read.
    void appendRead(const QString& key, Value&& value);
    void appendRead(QString&& key, Value&& value);
    void mergeRepeatedKeys();
    // Removes the key; returns whether it was present.
    bool remove(const QString& key);
    void clear();
    void reserve(qsizetype capacity);

    QStringList keys() const;
    const_iterator begin() const;
    const_iterator end() const;
    // The entries, for bulk reads: one call where begin() and end() are two.
    std::span<const Entry> items() const;

    bool identical(const Map& other) const { return d_ ? d_ == other.d_ : this == &other; }
    Map deepCopy() const;

    friend bool operator==(const Map& a, const Map& b);

  private:
    friend class Value;
    struct Data;
    explicit Map(Data* d) noexcept : d_(d) {}
    Data& body();
    // Shared by every copy and counted; null only in a moved-from map, which
    // reads as empty until a change gives it a body of its own.
    Data* d_;
};

class Value {
  public:
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : kind_(ValueKind::Bool) { p_.b = b; }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Value(T i)
    noexcept : kind_(ValueKind::Integer) { p_.i = static_cast<std::int64_t>(i); }
    Value(double d) noexcept : kind_(ValueKind::Double) { p_.d = d; }
    Value(QString text) noexcept : kind_(ValueKind::Text) {
        new (&p_.text) QString(std::move(text));
    }
    Value(QStringView text) : Value(text.toString()) {}
    Value(QLatin1StringView text) : Value(QString(text)) {}
    // UTF-8 text.
    Value(const char* utf8) : Value(QString::fromUtf8(utf8)) {}
    Value(List list) noexcept : kind_(ValueKind::List) { new (&p_.list) List(std::move(list)); }
    Value(Map map) noexcept : kind_(ValueKind::Map) { new (&p_.map) Map(std::move(map)); }
    Value(DateTime dt) noexcept : kind_(ValueKind::DateTime) { new (&p_.dateTime) DateTime(dt); }
    Value(BigInt big);
    // Bytes never convert implicitly (they would read as text): use bytes().
    Value(const QByteArray&) = delete;
    static Value bytes(QByteArray data);
    static Value object(std::shared_ptr<const ValueObject> object);

    Value(const Value& other);
    Value(Value&& other) noexcept { takeFrom(other); }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (!isTrivialKind(kind_) && !ownsNothing()) {
            destroy();
        }
    }

    ValueKind kind() const { return kind_; }
    bool isNull() const { return kind() == ValueKind::Null; }
    bool isBool() const { return kind() == ValueKind::Bool; }
    bool isInteger() const { return kind() == ValueKind::Integer; }
    bool isDouble() const { return kind() == ValueKind::Double; }
    bool isNumber() const { return isInteger() || isDouble(); }
    bool isText() const { return kind() == ValueKind::Text; }
    bool isBytes() const { return kind() == ValueKind::Bytes; }
    bool isList() const { return kind() == ValueKind::List; }
    bool isMap() const { return kind() == ValueKind::Map; }
    bool isDateTime() const { return kind() == ValueKind::DateTime; }
    bool isBigInt() const { return kind() == ValueKind::BigInt; }
    bool isObject() const { return kind() == ValueKind::Object; }

    // Strict accessors: the value must be of the kind (ProgramError otherwise).
    bool toBool() const;
    std::int64_t toInteger() const;
    double toDouble() const;  // an integer converts; other kinds throw
    const QString& toText() const;
    const QByteArray& toBytes() const;
    List toList() const;  // shares the list
    Map toMap() const;    // shares the map
    // The list or map itself, without a hold of its own on it: for reading
    // in place, valid while this value holds it.
    const List& asList() const;
    const Map& asMap() const;
    const DateTime& toDateTime() const;
    const BigInt& toBigInt() const;
    const std::shared_ptr<const ValueObject>& toObject() const;

    // Lenient readers for parsers: a value of another kind gives the fallback.
    QString textOr(const QString& fallback = {}) const;
    std::optional<std::int64_t> integerOrNone() const;

    // Map lookup: null stays null, a map gives its entry (null when absent),
    // any other kind throws ProgramError.
    const Value& operator[](const QString& key) const;
    const Value& operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    // List lookup: null stays null, a list gives its element (ProgramError out
    // of range), any other kind throws ProgramError.
    const Value& operator[](qsizetype index) const;
    const Value& operator[](int index) const { return (*this)[qsizetype(index)]; }

    // The name of the value's type, as messages show it ("int", "List<int>").
    QString typeName() const;

    Value deepCopy() const;
    friend bool operator==(const Value& a, const Value& b);
    friend bool identical(const Value& a, const Value& b);

    // The shared null that lookups of missing entries return.
    static const Value& null();

  private:
    friend class List;
    friend class Map;
    // What a tree being freed still owes its arena blocks (value.cpp).
    struct ArenaHolds;
    // Frees the payload of a value inside a tree being freed; the value is
    // not to be used or destroyed again.
    static void destroyIn(Value& value, ArenaHolds& holds) noexcept;

    // Kinds whose payload needs no destructor: null, bool, integer, double
    // and date-time.
    static constexpr bool isTrivialKind(ValueKind kind) {
        return kind <= ValueKind::Double || kind == ValueKind::DateTime;
    }
    // Whether a payload of a non-trivial kind has nothing to free. Each of
    // them (QString, QByteArray, List, Map, the big integer's pointer, the
    // object's shared pointer) is null in its first word when it owns
    // nothing: a moved-from value, a text without a counted body. Values
    // moved out of leave such shells behind by the thousand while a document
    // is read.
    bool ownsNothing() const noexcept {
        std::uintptr_t first;
        std::memcpy(&first, &p_, sizeof first);
        return first == 0;
    }
    // Moves the payload in; `other` keeps its kind and holds an empty one.
    void takeFrom(Value& other) noexcept;
    void destroy() noexcept;
    [[noreturn]] void wrongKind(ValueKind wanted) const;

    // One of these, as kind_ says; 24 bytes, so a value takes 32. A big
    // integer is rare and lives behind a pointer (null after a move).
    union Payload {
        Payload() noexcept : i(0) {}
        ~Payload() {}
        bool b;
        std::int64_t i;
        double d;
        QString text;
        QByteArray bytes;
        List list;
        Map map;
        DateTime dateTime;
        BigInt* bigInt;
        std::shared_ptr<const ValueObject> object;
    } p_;
    ValueKind kind_ = ValueKind::Null;
};

}  // namespace tunora
