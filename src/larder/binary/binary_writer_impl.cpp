/*
 * Turns keys, values and frames into the bytes that the box reader takes back. writeFrame() leaves
 * room for the length, writes the body through writeKey() and write(), then fills in the length
 * and appends the CRC. The bytes lie in a list of filled blocks followed by a current one. The
 * frame in progress starts at unitStart_ and stays whole in the current block, so that its length
 * and CRC can be worked out there; when it outgrows the block it moves alone and the frames before
 * it stay.
 */
#include "larder/binary/binary_writer_impl.h"

#include "larder/binary/box_format.h"
#include "larder/binary/frame.h"
#include "larder/binary/limits.h"
#include "larder/crypto/crc32.h"
#include "larder/larder_error.h"
#include "larder/object/larder_list.h"
#include "larder/registry/type_registry.h"
#include "larder/util/utf8.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace tunora::larder {

namespace {

inline void storeLe32(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        p[3] = std::uint8_t(v >> 24);
    }
}

inline void storeLeDouble(std::uint8_t* p, double d) {
    std::uint64_t v;
    std::memcpy(&v, &d, 8);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 8);
    } else {
        for (int i = 0; i < 8; ++i) {
            p[i] = std::uint8_t(v >> (8 * i));
        }
    }
}

constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

// Throws checkStorableKey's error for a key the key fields cannot hold.
[[noreturn]] void refuseKey(const Key& key) {
    checkStorableKey(key);
    throw ProgramError(QStringLiteral("BinaryWriterImpl: a key the writer refused passed the key check"));
}

LarderError unpairedSurrogate() {
    return LarderError(QStringLiteral("Cannot write text with an unpaired surrogate: it has no UTF-8 form."));
}

struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) {
        if (++depth > kMaxNestingDepth) {
            --depth;
            throw LarderError(QStringLiteral("Cannot write value: lists and maps nested deeper than %1 levels.")
                                  .arg(kMaxNestingDepth));
        }
    }
    ~DepthGuard() { --depth; }
};

// malloc rather than new, because makeRoom() grows a block with realloc() and blocks are released
// with free().
std::uint8_t* allocateBlock(std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(n));
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

}  // namespace

BinaryWriterImpl::BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity)
    : registry_(registry),
      data_(allocateBlock(std::max<std::size_t>(initialCapacity, 16))),
      capacity_(std::max<std::size_t>(initialCapacity, 16)) {}

BinaryWriterImpl::~BinaryWriterImpl() {
    for (const Block& block : filled_) {
        std::free(block.data);
    }
    std::free(data_);
}

// Keeps the current block and its capacity for the next use and frees only the filled ones. Views
// from pieces() or toBytes() must not be used afterwards.
void BinaryWriterImpl::clear() {
    for (const Block& block : filled_) {
        std::free(block.data);
    }
    filled_.clear();
    used_ = 0;
    unitStart_ = 0;
    depth_ = 0;
}

// May replace data_ and change used_ and unitStart_, so a pointer or position taken before the
// call is not to be used after it.
void BinaryWriterImpl::reserveBytes(std::size_t n) {
    if (capacity_ - used_ < n) {
        makeRoom(n);
    }
}

// Makes room for the unit in progress, the bytes from unitStart_ to used_. A block holding nothing
// else is enlarged with realloc(); when settled bytes lie before the unit, only the unit is copied
// to a new block.
void BinaryWriterImpl::makeRoom(std::size_t n) {
    const std::size_t unit = used_ - unitStart_;
    // Keeps used_ + n within a quarter of the size_t range, so that neither the doubling nor
    // bit_ceil() below overflows. Adding n first could itself wrap round.
    if (n > std::numeric_limits<std::size_t>::max() / 4 - used_) {
        throw LarderError(QStringLiteral("Cannot write value: it is too large."));
    }
    if (unitStart_ == 0) {
        // With used_ 100 and n 50 this asks for 300 and gets 512 bytes. When realloc() fails, the
        // old block stays valid and data_ still owns it.
        const std::size_t size = std::bit_ceil(2 * (used_ + n));
        void* bigger = std::realloc(data_, size);
        if (!bigger) {
            throw std::bad_alloc();
        }
        data_ = static_cast<std::uint8_t*>(bigger);
        capacity_ = size;
        return;
    }
    const std::size_t size = std::max(kBlockBytes, std::bit_ceil(2 * (unit + n)));
    // Room in filled_ is made before the block is allocated, so that push_back() below cannot
    // throw and leak it.
    filled_.reserve(filled_.size() + 1);
    std::uint8_t* block = allocateBlock(size);
    std::memcpy(block, data_ + unitStart_, unit);
    // The old block's length is unitStart_, not used_, since the unit now lives in the new block.
    // With unitStart_ 900 and used_ 1000, the old block counts 900 bytes and the new one starts
    // with 100.
    filled_.push_back({data_, unitStart_, capacity_});
    data_ = block;
    capacity_ = size;
    used_ = unit;
    unitStart_ = 0;
}

std::size_t BinaryWriterImpl::size() const {
    std::size_t total = used_;
    for (const Block& block : filled_) {
        total += block.used;
    }
    return total;
}

std::size_t BinaryWriterImpl::capacity() const {
    std::size_t total = capacity_;
    for (const Block& block : filled_) {
        total += block.capacity;
    }
    return total;
}

// The views point into the writer's own blocks, in writing order, with the current block last even
// when it is empty. A further write, clear() or toBytes() can make them invalid.
std::vector<QByteArrayView> BinaryWriterImpl::pieces() const {
    std::vector<QByteArrayView> out;
    out.reserve(filled_.size() + 1);
    for (const Block& block : filled_) {
        out.emplace_back(reinterpret_cast<const char*>(block.data), qsizetype(block.used));
    }
    out.emplace_back(reinterpret_cast<const char*>(data_), qsizetype(used_));
    return out;
}

// Copies only when there are filled blocks; otherwise the view is of the current block as it
// stands. The joined block is allocated before anything is freed, so a failed allocation leaves
// the writer unchanged.
QByteArrayView BinaryWriterImpl::toBytes() {
    if (!filled_.empty()) {
        const std::size_t total = size();
        std::uint8_t* joined = allocateBlock(std::max<std::size_t>(total, 16));
        std::size_t at = 0;
        for (const Block& block : filled_) {
            std::memcpy(joined + at, block.data, block.used);
            at += block.used;
            std::free(block.data);
        }
        filled_.clear();
        std::memcpy(joined + at, data_, used_);
        std::free(data_);
        data_ = joined;
        capacity_ = std::max<std::size_t>(total, 16);
        used_ = total;
        // Everything joined counts as settled, so the next frame that outgrows this block moves to
        // a new one by itself.
        unitStart_ = total;
    }
    return QByteArrayView(reinterpret_cast<const char*>(data_), qsizetype(used_));
}

void BinaryWriterImpl::putUint32At(std::size_t position, std::uint32_t value) { storeLe32(data_ + position, value); }

void BinaryWriterImpl::writeCount(std::size_t count) {
    if (count > kMaxCount) {
        throw LarderError(QStringLiteral("Cannot write value: a count of %1 does not fit in 32 bits.").arg(count));
    }
    writeUint32(std::uint32_t(count));
}

void BinaryWriterImpl::writeByte(int byte) {
    reserveBytes(1);
    data_[used_++] = std::uint8_t(byte);
}

void BinaryWriterImpl::writeUint32(std::uint32_t value) {
    reserveBytes(4);
    storeLe32(data_ + used_, value);
    used_ += 4;
}

void BinaryWriterImpl::writeDouble(double value) {
    reserveBytes(8);
    storeLeDouble(data_ + used_, value);
    used_ += 8;
}

void BinaryWriterImpl::writeInt(std::int64_t value) { writeDouble(double(value)); }

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

void BinaryWriterImpl::writeString(QStringView text, bool writeByteCount) {
    if (writeByteCount) {
        writeCountedText(-1, text);
        return;
    }
    // A UTF-16 unit takes at most 3 bytes of UTF-8, and a surrogate pair takes 4 for its two
    // units. used_ moves only once the encoding has succeeded.
    reserveBytes(3 * std::size_t(text.size()));
    std::uint8_t* start = data_ + used_;
    std::uint8_t* end = utf8::encode(text, start);
    if (!end) {
        throw unpairedSurrogate();
    }
    used_ += std::size_t(end - start);
}

// The byte count is not known before the encoding, so the text goes in behind a gap that is filled
// afterwards. A typeByte of -1 means no type byte. "SONG" with its type byte takes 1 + 4 + 4 = 9
// bytes.
void BinaryWriterImpl::writeCountedText(int typeByte, QStringView text) {
    const std::size_t head = typeByte >= 0 ? 5 : 4;
    reserveBytes(head + 3 * std::size_t(text.size()));
    std::uint8_t* at = data_ + used_;
    if (typeByte >= 0) {
        at[0] = std::uint8_t(typeByte);
    }
    std::uint8_t* start = at + head;
    std::uint8_t* end = utf8::encode(text, start);
    if (!end) {
        throw unpairedSurrogate();
    }
    const std::size_t n = std::size_t(end - start);
    if (n > kMaxCount) {
        throw LarderError(QStringLiteral("Cannot write text: its UTF-8 form does not fit in 4 GiB."));
    }
    storeLe32(start - 4, std::uint32_t(n));
    used_ += head + n;
}

void BinaryWriterImpl::writeByteList(QByteArrayView bytes, bool writeLength) {
    if (writeLength) {
        writeCount(std::size_t(bytes.size()));
    }
    reserveBytes(std::size_t(bytes.size()));
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (!bytes.isEmpty()) {
        std::memcpy(data_ + used_, bytes.data(), std::size_t(bytes.size()));
    }
    used_ += std::size_t(bytes.size());
}

void BinaryWriterImpl::writeIntList(const List& list, bool writeLength) {
    const std::size_t n = std::size_t(list.size());
    if (writeLength) {
        writeCount(n);
    }
    // One reservation serves all elements, so the loop needs no checks. Integers are exact as
    // doubles up to 2^53 in magnitude; 2^53 + 1 is stored as 2^53.
    reserveBytes(n * 8);
    for (const Value& e : list) {
        storeLeDouble(data_ + used_, double(e.toInteger()));
        used_ += 8;
    }
}

void BinaryWriterImpl::writeDoubleList(const List& list, bool writeLength) {
    const std::size_t n = std::size_t(list.size());
    if (writeLength) {
        writeCount(n);
    }
    reserveBytes(n * 8);
    for (const Value& e : list) {
        storeLeDouble(data_ + used_, e.toDouble());
        used_ += 8;
    }
}

void BinaryWriterImpl::writeBoolList(const List& list, bool writeLength) {
    const std::size_t n = std::size_t(list.size());
    if (writeLength) {
        writeCount(n);
    }
    reserveBytes(n);
    for (const Value& e : list) {
        data_[used_++] = e.toBool() ? 1 : 0;
    }
}

void BinaryWriterImpl::writeStringList(const List& list, bool writeLength) {
    if (writeLength) {
        writeCount(std::size_t(list.size()));
    }
    for (const Value& e : list) {
        writeString(e.toText());
    }
}

void BinaryWriterImpl::writeList(const List& list, bool writeLength) {
    DepthGuard guard(depth_);
    if (writeLength) {
        writeCount(std::size_t(list.size()));
    }
    for (const Value& e : list) {
        write(e);
    }
}

void BinaryWriterImpl::writeMap(const Map& map, bool writeLength) {
    DepthGuard guard(depth_);
    if (writeLength) {
        writeCount(std::size_t(map.size()));
    }
    for (const auto& [key, value] : map) {
        // The key is stored like a text value, type byte included; readMap() refuses a key of
        // another type.
        writeCountedText(kTypeString, key);
        write(value);
    }
}

void BinaryWriterImpl::writeLarderList(const LarderList& list, bool writeLength) {
    const QString& name = list.boxName();
    if (name.size() > kMaxShortCount) {
        throw LarderError(QStringLiteral("Cannot write LarderList: the box name has more than 255 characters."));
    }
    // The name is stored with one byte per character, so a character above 0xFF has no form here.
    for (QChar c : name) {
        if (c.unicode() > 0xFF) {
            throw LarderError(QStringLiteral("Cannot write LarderList: the box name must be Latin-1 text."));
        }
    }
    // writeKey() would refuse a bad key too, but by then the count, the name and the earlier keys
    // would be written.
    for (const Key& key : list.keys()) {
        checkStorableKey(key);
    }
    if (writeLength) {
        writeCount(list.keys().size());
    }
    writeByte(int(name.size()));
    reserveBytes(std::size_t(name.size()));
    for (QChar c : name) {
        data_[used_++] = std::uint8_t(c.unicode());
    }
    for (const Key& key : list.keys()) {
        writeKey(key);
    }
}

// The key is checked as it is encoded; whatever the fields cannot hold goes
// to checkStorableKey for its error.
void BinaryWriterImpl::writeKey(const Key& key) {
    if (const std::int64_t* i = key.intIf()) {
        // The range is tested before the narrowing to uint32, which would turn -1 into 4294967295.
        if (*i < 0 || *i > kMaxIntKey) {
            refuseKey(key);
        }
        reserveBytes(5);
        std::uint8_t* at = data_ + used_;
        at[0] = 0;
        storeLe32(at + 1, std::uint32_t(*i));
        used_ += 5;
        return;
    }
    const QString& text = *key.textIf();
    // Every UTF-16 unit takes a byte at least: a longer text cannot fit.
    if (text.size() > kMaxTextKeyBytes) {
        refuseKey(key);
    }
    // The test on units is only a first filter: 200 units can take 600 bytes, so the encoded
    // length is tested again. Type and length go in front of the text once that length is known.
    reserveBytes(2 + 3 * std::size_t(text.size()));
    std::uint8_t* start = data_ + used_ + 2;
    std::uint8_t* end = utf8::encode(text, start);
    if (!end || end - start > kMaxTextKeyBytes) {
        refuseKey(key);
    }
    data_[used_] = 1;
    data_[used_ + 1] = std::uint8_t(end - start);
    used_ += std::size_t(2 + (end - start));
}

// Dates, big integers and objects other than a LarderList have no built-in form and fall out of
// the switch to the adapter lookup. Without withTypeId a null writes no bytes at all.
void BinaryWriterImpl::write(const Value& value, bool withTypeId) {
    switch (value.kind()) {
        case ValueKind::Null:
            if (withTypeId) {
                writeByte(kTypeNull);
            }
            return;
        case ValueKind::Integer: writeNumber(withTypeId, kTypeInt, double(value.toInteger())); return;
        case ValueKind::Double: writeNumber(withTypeId, kTypeDouble, value.toDouble()); return;
        case ValueKind::Bool: {
            reserveBytes(2);
            std::uint8_t* at = data_ + used_;
            if (withTypeId) {
                *at++ = kTypeBool;
            }
            *at++ = value.toBool() ? 1 : 0;
            used_ = std::size_t(at - data_);
            return;
        }
        case ValueKind::Text:
            if (withTypeId) {
                writeCountedText(kTypeString, value.toText());
            } else {
                writeString(value.toText());
            }
            return;
        case ValueKind::Bytes:
            if (withTypeId) {
                writeByte(kTypeByteList);
            }
            writeByteList(value.toBytes());
            return;
        case ValueKind::List: writeAnyList(value.asList(), withTypeId); return;
        case ValueKind::Map:
            if (withTypeId) {
                writeByte(kTypeMap);
            }
            writeMap(value.asMap());
            return;
        case ValueKind::Object:
            if (const LarderList* list = asLarderList(value)) {
                if (withTypeId) {
                    writeByte(kTypeLarderList);
                }
                writeLarderList(*list);
                return;
            }
            break;
        case ValueKind::DateTime:
        case ValueKind::BigInt: break;
    }
    const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
    if (!resolved) {
        throw LarderError(QStringLiteral("Cannot write, unknown type: %1. Did you forget to register an adapter?")
                              .arg(value.typeName()));
    }
    if (withTypeId) {
        writeByte(resolved->typeId);
    }
    resolved->adapter->write(*this, value);
}

void BinaryWriterImpl::writeNumber(bool withTypeId, int typeByte, double number) {
    reserveBytes(9);
    std::uint8_t* at = data_ + used_;
    if (withTypeId) {
        *at++ = std::uint8_t(typeByte);
    }
    storeLeDouble(at, number);
    used_ = std::size_t(at + 8 - data_);
}

// A list in one walk: a typed list is written in its typed form until a null
// turns up, which sends it back to be written as a list of any values (the
// type byte comes first, so the typed attempt is undone).
void BinaryWriterImpl::writeAnyList(const List& list, bool withTypeId) {
    const ElementKind kind = list.elementKind();
    if (kind != ElementKind::Any) {
        // The place is kept through mark(), because writing the list may move the unit to a new
        // block, where an old value of used_ would point elsewhere.
        const std::size_t start = mark();
        if (writeTypedList(list, kind, withTypeId)) {
            return;
        }
        rewind(start);
    }
    if (withTypeId) {
        writeByte(kTypeList);
    }
    writeList(list);
}

// Returns false when the list has a null, which no typed form can hold. The text form may by then
// have advanced used_, so the caller must rewind; the fixed-width form sets used_ only at the end.
bool BinaryWriterImpl::writeTypedList(const List& list, ElementKind kind, bool withTypeId) {
    const std::size_t n = std::size_t(list.size());
    if (n > kMaxCount) {
        return false;  // the list of any values refuses it
    }
    if (kind == ElementKind::Text) {
        if (withTypeId) {
            writeByte(kTypeStringList);
        }
        writeUint32(std::uint32_t(n));
        for (const Value& e : list) {
            if (e.isNull()) {
                return false;
            }
            writeString(e.toText());
        }
        return true;
    }
    const std::size_t width = kind == ElementKind::Bool ? 1 : 8;
    reserveBytes(5 + n * width);
    std::uint8_t* at = data_ + used_;
    if (withTypeId) {
        *at++ = kind == ElementKind::Integer  ? kTypeIntList
                : kind == ElementKind::Double ? kTypeDoubleList
                                              : kTypeBoolList;
    }
    storeLe32(at, std::uint32_t(n));
    at += 4;
    for (const Value& e : list) {
        if (e.isNull()) {
            return false;
        }
        switch (kind) {
            case ElementKind::Integer: storeLeDouble(at, double(e.toInteger())); break;
            case ElementKind::Double: storeLeDouble(at, e.toDouble()); break;
            default: *at = e.toBool() ? 1 : 0; break;
        }
        at += width;
    }
    used_ = std::size_t(at - data_);
    return true;
}

std::uint32_t BinaryWriterImpl::writeFrame(const Frame& frame) {
    if (frame.lazy()) {
        throw ProgramError(QStringLiteral("A lazy frame holds no value and cannot be written"));
    }
    // The frame is the unit being written: it may move to a new block as it
    // grows, and the bytes before it are settled.
    unitStart_ = used_;
    try {
        // The length is known only after the body is written, so its 4 bytes are passed over now
        // and filled in below.
        reserveBytes(4);
        used_ += 4;
        writeKey(frame.key());
        if (!frame.deleted()) {
            write(frame.value());
        }
        // The 4 added are the CRC still to come. An integer key with the value true gives 4 + 5 +
        // 2 + 4 = 15; the same key deleted gives 13, with no value bytes.
        const std::size_t length = used_ - unitStart_ + 4;
        if (length > kMaxCount) {
            throw LarderError(QStringLiteral("Cannot write frame: it would be larger than 4 GiB."));
        }
        putUint32At(unitStart_, std::uint32_t(length));
        // The length must be in place first, because the CRC covers it; readFrame() computes its
        // own over the same bytes.
        const std::uint32_t crc = Crc32::compute(data_ + unitStart_, used_ - unitStart_);
        writeUint32(crc);
        unitStart_ = used_;
        return std::uint32_t(length);
    } catch (...) {
        // unitStart_ follows the unit when it moves, so this drops just the partial frame, in
        // whichever block it now lies. The frames before it stay, and another can be written next.
        used_ = unitStart_;
        depth_ = 0;
        throw;
    }
}

}  // namespace tunora::larder
