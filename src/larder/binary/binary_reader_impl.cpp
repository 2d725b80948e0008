/*
 * Turns the bytes of a box file back into keys, values and frames. readFrame() checks a frame's
 * length and CRC, narrows the reader to the frame's body, then calls readKey() and read(). read()
 * takes a type byte and picks the method for it; general lists and maps come back into read() for
 * each element. One position and one limit serve the whole nesting, and the shared texts and
 * map-key stamps are reused from frame to frame.
 */
#include "larder/binary/binary_reader_impl.h"

#include "larder/binary/limits.h"
#include "larder/binary/value_type.h"
#include "larder/crypto/crc32.h"
#include "larder/larder_error.h"
#include "larder/object/larder_list.h"
#include "larder/registry/type_registry.h"
#include "larder/util/utf8.h"
#include "platform/core/lasting_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace tunora::larder {

namespace {

inline std::uint32_t loadLe32(const std::uint8_t* p) {
    std::uint32_t v;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 4);
    } else {
        v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    return v;
}

inline double loadLeDouble(const std::uint8_t* p) {
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        for (int i = 0; i < 8; ++i) {
            v |= std::uint64_t(p[i]) << (8 * i);
        }
    }
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// A binary64 as an integer, truncated toward zero; finite values beyond the
// int64 range saturate, so that the largest int64, which is stored as the
// nearest binary64 (2^63), reads back as itself.
std::int64_t toInt64(double d) {
    if (!std::isfinite(d)) {
        throw LarderError(
            QStringLiteral("Cannot read integer: the stored number is not finite. "
                           "Frame might be corrupted."));
    }
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // -2^63 itself is an int64 and goes on to the cast, whose result is undefined in C++ for a
    // double outside the range. Thus -2.7 gives -2 and 1e300 gives the largest int64.
    if (d < -kTwo63) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);
}

// Counts one level while a list or map is being read, also when an exception ends it. A
// constructor that throws gets no destructor call, so it takes its own increment back.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) {
        if (++depth > kMaxNestingDepth) {
            --depth;
            throw LarderError(QStringLiteral("Cannot read value: lists and maps nested deeper than %1 levels. "
                                             "Frame might be corrupted.")
                                  .arg(kMaxNestingDepth));
        }
    }
    ~DepthGuard() { --depth; }
};

// Room to reserve for count elements of at least minBytes each.
inline std::size_t boundedReserve(std::uint32_t count, qsizetype available, qsizetype minBytes) {
    // The count is only a claim until the elements are read: 4000000000 elements of at least 4
    // bytes with 100 bytes left reserve room for 25.
    return std::min<std::size_t>(count, std::size_t(std::max<qsizetype>(available, 0) / minBytes));
}

}  // namespace

BinaryReaderImpl::BinaryReaderImpl(QByteArrayView bytes, const TypeRegistry& registry)
    // A record's bodies take about twice its bytes, its texts about as many
    // units as it has bytes: the first blocks fit a single record.
    : arena_(std::size_t(bytes.size()) * 2),
      texts_(std::size_t(bytes.size())),
      data_(reinterpret_cast<const std::uint8_t*>(bytes.data())),
      length_(bytes.size()),
      limit_(bytes.size()),
      registry_(registry) {}

void BinaryReaderImpl::notEnoughBytes() { throw LarderRangeError(QStringLiteral("Not enough bytes available.")); }

void BinaryReaderImpl::skip(qsizetype bytes) {
    requireBytes(bytes);
    pos_ += bytes;
}

// The check runs against the limit in force, so a call can narrow the window but not widen it;
// resetLimit() does that.
void BinaryReaderImpl::limitAvailableBytes(qsizetype n) {
    requireBytes(n);
    limit_ = pos_ + n;
}

int BinaryReaderImpl::readByte() {
    requireBytes(1);
    return data_[pos_++];
}

std::uint32_t BinaryReaderImpl::readUint32() {
    requireBytes(4);
    const std::uint32_t v = loadLe32(data_ + pos_);
    pos_ += 4;
    return v;
}

double BinaryReaderImpl::readDouble() {
    requireBytes(8);
    const double d = loadLeDouble(data_ + pos_);
    pos_ += 8;
    return d;
}

std::int64_t BinaryReaderImpl::readInt() { return toInt64(readDouble()); }

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

// pos_ moves only after the check and the decoding, so a failure leaves it at the start of the
// text.
QString BinaryReaderImpl::decodeUtf8(qsizetype n) {
    requireBytes(n);
    if (!utf8::isValid(data_ + pos_, std::size_t(n))) {
        throw LarderError(QStringLiteral("Cannot read text: it is not valid UTF-8. Frame might be corrupted."));
    }
    QString text = texts_.text(std::string_view(reinterpret_cast<const char*>(data_ + pos_), std::size_t(n)));
    pos_ += n;
    return text;
}

QString BinaryReaderImpl::readString(std::optional<std::uint32_t> byteCount) {
    const std::uint32_t n = byteCount ? *byteCount : readUint32();
    return decodeUtf8(qsizetype(n));
}

// Looks the raw bytes up before decoding, so a hit skips the UTF-8 check: the same bytes passed it
// when they were added. A text that is too long, or new when the table is full, is still returned,
// with id left at kAbsent.
QString BinaryReaderImpl::readSharedText(SharedTextTable& shared, std::uint32_t maxBytes, std::uint32_t& id,
                                         bool lasting) {
    // Texts longer than maxBytes, and texts past this many distinct ones, are
    // decoded each time: the shared texts stay few and small.
    constexpr std::size_t kMaxSharedTexts = 512;
    id = SharedTextTable::kAbsent;
    const std::uint32_t n = readUint32();
    if (n > maxBytes) {
        return decodeUtf8(qsizetype(n));
    }
    requireBytes(qsizetype(n));
    const std::string_view bytes(reinterpret_cast<const char*>(data_ + pos_), n);
    id = shared.find(bytes);
    if (id != SharedTextTable::kAbsent) {
        pos_ += qsizetype(n);
        return shared.text(id);
    }
    QString text = decodeUtf8(qsizetype(n));
    if (shared.size() < kMaxSharedTexts) {
        if (lasting) {
            if (std::optional<QString> kept = lastingText(bytes)) {
                text = std::move(*kept);
            }
        }
        id = shared.add(bytes, text);
    }
    return text;
}

QString BinaryReaderImpl::readMapKey(std::uint32_t& id) {
    QString key = readSharedText(mapKeys_, 32, id, true);
    // A new key number gets a slot holding 0. readMap() counts its stamps from 1, so a fresh key
    // is not taken for a repeated one.
    if (id != SharedTextTable::kAbsent && id >= keyStamps_.size()) {
        keyStamps_.resize(std::size_t(id) + 1, 0);
    }
    return key;
}

QByteArray BinaryReaderImpl::readByteList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    requireBytes(qsizetype(n));
    QByteArray bytes(reinterpret_cast<const char*>(data_ + pos_), qsizetype(n));
    pos_ += qsizetype(n);
    return bytes;
}

List BinaryReaderImpl::readIntList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    // One check covers the whole list, so the loop reads data_ directly and the capacity reserved
    // next is backed by bytes that are there.
    requireBytes(qsizetype(n) * 8);
    List list = List::withCapacity(qsizetype(n), ElementKind::Integer, arena_);
    for (std::uint32_t i = 0; i < n; ++i) {
        list.append(toInt64(loadLeDouble(data_ + pos_)));
        pos_ += 8;
    }
    return list;
}

List BinaryReaderImpl::readDoubleList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    requireBytes(qsizetype(n) * 8);
    List list = List::withCapacity(qsizetype(n), ElementKind::Double, arena_);
    for (std::uint32_t i = 0; i < n; ++i) {
        list.append(loadLeDouble(data_ + pos_));
        pos_ += 8;
    }
    return list;
}

List BinaryReaderImpl::readBoolList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    requireBytes(qsizetype(n));
    List list = List::withCapacity(qsizetype(n), ElementKind::Bool, arena_);
    for (std::uint32_t i = 0; i < n; ++i) {
        list.append(data_[pos_++] != 0);
    }
    return list;
}

List BinaryReaderImpl::readStringList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    // Each text starts with a 4-byte count, hence the least size of 4. This bounds the reservation
    // only; readString() checks each element's bytes.
    List list = List::withCapacity(qsizetype(boundedReserve(n, availableBytes(), 4)), ElementKind::Text, arena_);
    for (std::uint32_t i = 0; i < n; ++i) {
        list.append(readString());
    }
    return list;
}

List BinaryReaderImpl::readList(std::optional<std::uint32_t> length) {
    DepthGuard guard(depth_);
    const std::uint32_t n = length ? *length : readUint32();
    List list = List::withCapacity(qsizetype(boundedReserve(n, availableBytes(), 1)), ElementKind::Any, arena_);
    for (std::uint32_t i = 0; i < n; ++i) {
        list.append(read());
    }
    return list;
}

Map BinaryReaderImpl::readMap(std::optional<std::uint32_t> length) {
    DepthGuard guard(depth_);
    const std::uint32_t n = length ? *length : readUint32();
    Map map = Map::withCapacity(qsizetype(boundedReserve(n, availableBytes(), 2)), arena_);
    const std::size_t base = keyIds_.size();
    // keyIds_ is a stack shared by nested maps: this map's numbers start at base, and those of a
    // map inside one of its values lie above them until that map is done. The destructor drops
    // this map's part on return and on a throw alike.
    struct Unwind {
        std::vector<std::uint32_t>& ids;
        std::size_t base;
        ~Unwind() { ids.resize(base); }
    } unwind{keyIds_, base};
    bool unshared = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const int keyType = readByte();
        if (keyType != kTypeString) {
            // The platform's maps have text keys only, as every map of the system does.
            throw LarderError(QStringLiteral("Cannot read map: a key of type id %1 is not a string; only maps "
                                             "with string keys can be read.")
                                  .arg(keyType));
        }
        std::uint32_t id = SharedTextTable::kAbsent;
        QString key = readMapKey(id);
        unshared |= id == SharedTextTable::kAbsent;
        keyIds_.push_back(id);
        Value value = read();
        map.appendRead(std::move(key), std::move(value));
    }
    // The writer never repeats a key, but a file may come from elsewhere.
    // Shared keys are told apart by their numbers, stamped with this map's
    // own stamp once its values (whose maps stamp keys too) are read; a map
    // with a key that is not shared gets the full check.
    bool repeated = unshared;
    if (!unshared) {
        // With key numbers 3, 5, 3 and stamp 7, the first 3 and the 5 are stamped 7, and the
        // second 3 finds 7 already there. Older stamps differ, so nothing is cleared between maps.
        const std::uint32_t stamp = ++maps_;
        for (std::size_t i = base; i < keyIds_.size(); ++i) {
            std::uint32_t& last = keyStamps_[keyIds_[i]];
            repeated |= last == stamp;
            last = stamp;
        }
    }
    if (repeated) {
        map.mergeRepeatedKeys();
    }
    return map;
}

// The count comes before the box name, whose length is a single byte. Only keys are decoded here;
// the list gets the registry's resolver along with them.
Value BinaryReaderImpl::readLarderList(std::optional<std::uint32_t> length) {
    const std::uint32_t n = length ? *length : readUint32();
    const int nameLength = readByte();
    requireBytes(nameLength);
    // One byte per character.
    QString boxName = QString::fromLatin1(reinterpret_cast<const char*>(data_ + pos_), nameLength);
    pos_ += nameLength;
    std::vector<Key> keys;
    keys.reserve(boundedReserve(n, availableBytes(), 2));
    for (std::uint32_t i = 0; i < n; ++i) {
        keys.push_back(readKey());
    }
    return Value::object(
        std::make_shared<LarderList>(std::move(boxName), std::move(keys), registry_.larderListResolver()));
}

// An integer key takes 5 bytes, type 0 and a uint32; a text key takes type 1, a one-byte length
// and its UTF-8.
Key BinaryReaderImpl::readKey() {
    const int type = readByte();
    if (type == 0) {
        return Key(std::int64_t(readUint32()));
    }
    if (type == 1) {
        const int n = readByte();
        return Key(decodeUtf8(n));
    }
    throw LarderError(QStringLiteral("Unsupported key type. Frame might be corrupted."));
}

// Built-in type numbers are matched before the registry is asked. An adapter reads its body
// through this same reader, so the frame's limit holds for it too.
Value BinaryReaderImpl::read() {
    const int type = readByte();
    switch (type) {
        case kTypeNull: return Value();
        case kTypeInt: return Value(readInt());
        case kTypeDouble: return Value(readDouble());
        case kTypeBool: return Value(readBool());
        case kTypeString: {
            std::uint32_t id;
            return Value(readSharedText(shortTexts_, 16, id, false));
        }
        case kTypeByteList: return Value::bytes(readByteList());
        case kTypeIntList: return Value(readIntList());
        case kTypeDoubleList: return Value(readDoubleList());
        case kTypeBoolList: return Value(readBoolList());
        case kTypeStringList: return Value(readStringList());
        case kTypeList: return Value(readList());
        case kTypeMap: return Value(readMap());
        case kTypeLarderList: return readLarderList();
        default: break;
    }
    const ResolvedAdapter* resolved = registry_.findAdapterForTypeId(std::uint8_t(type));
    if (!resolved) {
        throw LarderError(
            QStringLiteral("Cannot read, unknown typeId: %1. Did you forget to register an adapter?").arg(type));
    }
    return resolved->adapter->read(*this);
}

// The length counts the whole frame: length field, key, value if there is one, and CRC. Missing
// bytes or a differing CRC give nullptr, while a body that passes the CRC but cannot be decoded
// throws.
FramePtr BinaryReaderImpl::readFrame(std::int64_t frameOffset) {
    const qsizetype start = pos_;
    if (availableBytes() < 4) {
        return nullptr;
    }
    const std::uint32_t length = readUint32();
    // The length field and the CRC alone take 8 bytes; with less, the subtractions below would go
    // wrong.
    if (length < 8) {
        return nullptr;
    }
    if (availableBytes() < qsizetype(length) - 4) {
        return nullptr;
    }
    const std::uint32_t stored = loadLe32(data_ + start + length - 4);
    // The CRC covers everything before it, the length field included, so a changed length counts
    // as damage too.
    const std::uint32_t computed = Crc32::compute(data_ + start, std::size_t(length) - 4);
    if (stored != computed) {
        return nullptr;
    }
    limitAvailableBytes(qsizetype(length) - 8);
    Key key = readKey();
    FramePtr frame;
    // A deletion has no value bytes: with an integer key it is 13 bytes long (4 + 5 + 4) and
    // nothing is left after the key. A stored null still leaves its type byte, so the two stay
    // distinct.
    if (availableBytes() == 0) {
        frame = Frame::deletion(std::move(key), length);
    } else {
        frame = Frame::value(std::move(key), read(), length);
    }
    frame->setOffset(frameOffset);
    // An adapter may leave part of its body unread, so the position is set to the body's end for
    // the next frame to start at the right byte. The limit ends just before the CRC and must be
    // lifted before the skip.
    pos_ = limit_;
    resetLimit();
    skip(4);
    return frame;
}

}  // namespace tunora::larder
