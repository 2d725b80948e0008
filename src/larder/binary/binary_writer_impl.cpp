#include "larder/binary/binary_writer_impl.h"

#include "larder/binary/frame.h"
#include "larder/binary/limits.h"
#include "larder/binary/value_type.h"
#include "larder/crypto/crc32.h"
#include "larder/larder_error.h"
#include "larder/object/larder_list.h"
#include "larder/registry/type_registry.h"
#include "larder/util/utf8.h"

#include <bit>
#include <cstring>
#include <limits>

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

}  // namespace

int builtInTypeOf(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Null: return kTypeNull;
        case ValueKind::Integer: return kTypeInt;
        case ValueKind::Double: return kTypeDouble;
        case ValueKind::Bool: return kTypeBool;
        case ValueKind::Text: return kTypeString;
        case ValueKind::Bytes: return kTypeByteList;
        case ValueKind::List: {
            const List list = value.toList();
            for (const Value& e : list) {
                if (e.isNull()) {
                    return kTypeList;
                }
            }
            switch (list.elementKind()) {
                case ElementKind::Integer: return kTypeIntList;
                case ElementKind::Double: return kTypeDoubleList;
                case ElementKind::Bool: return kTypeBoolList;
                case ElementKind::Text: return kTypeStringList;
                case ElementKind::Any: return kTypeList;
            }
            return kTypeList;
        }
        case ValueKind::Map: return kTypeMap;
        case ValueKind::Object: return asLarderList(value) ? kTypeLarderList : -1;
        case ValueKind::DateTime:
        case ValueKind::BigInt: return -1;
    }
    return -1;
}

BinaryWriterImpl::BinaryWriterImpl(const TypeRegistry& registry, std::size_t initialCapacity)
    : registry_(registry), buffer_(std::max<std::size_t>(initialCapacity, 16)) {}

void BinaryWriterImpl::reserveBytes(std::size_t n) {
    if (buffer_.capacity() - used_ < n) {
        increaseBufferSize(n);
    }
}

void BinaryWriterImpl::increaseBufferSize(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / 4 - used_) {
        throw LarderError(QStringLiteral("Cannot write value: it is too large."));
    }
    buffer_.grow(std::bit_ceil(2 * (used_ + n)), used_);
}

void BinaryWriterImpl::putUint32At(std::size_t position, std::uint32_t value) {
    storeLe32(buffer_.data() + position, value);
}

void BinaryWriterImpl::writeCount(std::size_t count) {
    if (count > kMaxCount) {
        throw LarderError(QStringLiteral("Cannot write value: a count of %1 does not fit in 32 bits.").arg(count));
    }
    writeUint32(std::uint32_t(count));
}

QByteArrayView BinaryWriterImpl::toBytes() const {
    return QByteArrayView(reinterpret_cast<const char*>(buffer_.data()), qsizetype(used_));
}

void BinaryWriterImpl::writeByte(int byte) {
    reserveBytes(1);
    buffer_.data()[used_++] = std::uint8_t(byte);
}

void BinaryWriterImpl::writeUint32(std::uint32_t value) {
    reserveBytes(4);
    storeLe32(buffer_.data() + used_, value);
    used_ += 4;
}

void BinaryWriterImpl::writeDouble(double value) {
    reserveBytes(8);
    storeLeDouble(buffer_.data() + used_, value);
    used_ += 8;
}

void BinaryWriterImpl::writeInt(std::int64_t value) { writeDouble(double(value)); }

void BinaryWriterImpl::writeBool(bool value) { writeByte(value ? 1 : 0); }

void BinaryWriterImpl::writeString(QStringView text, bool writeByteCount) {
    const std::size_t prefix = writeByteCount ? 4 : 0;
    reserveBytes(prefix + 3 * std::size_t(text.size()));
    std::uint8_t* start = buffer_.data() + used_ + prefix;
    std::uint8_t* end = utf8::encode(text, start);
    if (!end) {
        throw LarderError(QStringLiteral("Cannot write text with an unpaired surrogate: it has no UTF-8 form."));
    }
    const std::size_t n = std::size_t(end - start);
    if (writeByteCount) {
        if (n > kMaxCount) {
            throw LarderError(QStringLiteral("Cannot write text: its UTF-8 form does not fit in 4 GiB."));
        }
        putUint32At(used_, std::uint32_t(n));
    }
    used_ += prefix + n;
}

void BinaryWriterImpl::writeByteList(QByteArrayView bytes, bool writeLength) {
    if (writeLength) {
        writeCount(std::size_t(bytes.size()));
    }
    reserveBytes(std::size_t(bytes.size()));
    if (!bytes.isEmpty()) {
        std::memcpy(buffer_.data() + used_, bytes.data(), std::size_t(bytes.size()));
    }
    used_ += std::size_t(bytes.size());
}

void BinaryWriterImpl::writeIntList(const List& list, bool writeLength) {
    const std::size_t n = std::size_t(list.size());
    if (writeLength) {
        writeCount(n);
    }
    reserveBytes(n * 8);
    for (const Value& e : list) {
        storeLeDouble(buffer_.data() + used_, double(e.toInteger()));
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
        storeLeDouble(buffer_.data() + used_, e.toDouble());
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
        buffer_.data()[used_++] = e.toBool() ? 1 : 0;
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
        writeByte(kTypeString);
        writeString(key);
        write(value);
    }
}

void BinaryWriterImpl::writeLarderList(const LarderList& list, bool writeLength) {
    const QString& name = list.boxName();
    if (name.size() > kMaxShortCount) {
        throw LarderError(QStringLiteral("Cannot write LarderList: the box name has more than 255 characters."));
    }
    for (QChar c : name) {
        if (c.unicode() > 0xFF) {
            throw LarderError(QStringLiteral("Cannot write LarderList: the box name must be Latin-1 text."));
        }
    }
    for (const Key& key : list.keys()) {
        checkStorableKey(key);
    }
    if (writeLength) {
        writeCount(list.keys().size());
    }
    writeByte(int(name.size()));
    reserveBytes(std::size_t(name.size()));
    for (QChar c : name) {
        buffer_.data()[used_++] = std::uint8_t(c.unicode());
    }
    for (const Key& key : list.keys()) {
        writeKey(key);
    }
}

void BinaryWriterImpl::writeKey(const Key& key) {
    checkStorableKey(key);
    if (key.isInt()) {
        writeByte(0);
        writeUint32(std::uint32_t(key.toInt()));
        return;
    }
    const QString& text = key.toText();
    reserveBytes(2 + 3 * std::size_t(text.size()));
    std::uint8_t* start = buffer_.data() + used_ + 2;
    std::uint8_t* end = utf8::encode(text, start);
    const std::size_t n = std::size_t(end - start);  // checked above: no surrogate, at most 255
    buffer_.data()[used_] = 1;
    buffer_.data()[used_ + 1] = std::uint8_t(n);
    used_ += 2 + n;
}

void BinaryWriterImpl::write(const Value& value, bool withTypeId) {
    const int type = builtInTypeOf(value);
    if (type < 0) {
        const ResolvedAdapter* resolved = registry_.findAdapterForValue(value);
        if (!resolved) {
            throw LarderError(
                QStringLiteral("Cannot write, unknown type: %1. Did you forget to register an adapter?")
                    .arg(value.typeName()));
        }
        if (withTypeId) {
            writeByte(resolved->typeId);
        }
        resolved->adapter->write(*this, value);
        return;
    }
    if (withTypeId) {
        writeByte(type);
    }
    switch (type) {
        case kTypeNull: return;
        case kTypeInt: writeInt(value.toInteger()); return;
        case kTypeDouble: writeDouble(value.toDouble()); return;
        case kTypeBool: writeBool(value.toBool()); return;
        case kTypeString: writeString(value.toText()); return;
        case kTypeByteList: writeByteList(value.toBytes()); return;
        case kTypeIntList: writeIntList(value.toList()); return;
        case kTypeDoubleList: writeDoubleList(value.toList()); return;
        case kTypeBoolList: writeBoolList(value.toList()); return;
        case kTypeStringList: writeStringList(value.toList()); return;
        case kTypeList: writeList(value.toList()); return;
        case kTypeMap: writeMap(value.toMap()); return;
        case kTypeLarderList: writeLarderList(*asLarderList(value)); return;
        default: break;
    }
}

std::uint32_t BinaryWriterImpl::writeFrame(const Frame& frame) {
    if (frame.lazy()) {
        throw ProgramError(QStringLiteral("A lazy frame holds no value and cannot be written"));
    }
    const std::size_t start = used_;
    try {
        reserveBytes(4);
        used_ += 4;
        writeKey(frame.key());
        if (!frame.deleted()) {
            write(frame.value());
        }
        const std::size_t length = used_ - start + 4;
        if (length > kMaxCount) {
            throw LarderError(QStringLiteral("Cannot write frame: it would be larger than 4 GiB."));
        }
        putUint32At(start, std::uint32_t(length));
        const std::uint32_t crc = Crc32::compute(buffer_.data() + start, used_ - start);
        writeUint32(crc);
        return std::uint32_t(length);
    } catch (...) {
        used_ = start;
        depth_ = 0;
        throw;
    }
}

}  // namespace tunora::larder
