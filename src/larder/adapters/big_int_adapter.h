#pragma once

// Type 17: a big integer as one byte n, then the n ASCII characters of its
// decimal text. A text of more than 255 characters does not fit the count
// and is refused with LarderError; on reading, text that is not a decimal
// integer fails with LarderError.

#include "larder/registry/type_adapter.h"

namespace tunora::larder {

class BigIntAdapter final : public TypeAdapter {
public:
    static constexpr std::uint8_t kTypeId = 17;
    std::uint8_t typeId() const override { return kTypeId; }
    QString kindName() const override { return QStringLiteral("BigInt"); }
    AdapterMatch matches(const Value& value) const override {
        return value.isBigInt() ? AdapterMatch::Exact : AdapterMatch::None;
    }
    Value read(BinaryReader& reader) const override;
    void write(BinaryWriter& writer, const Value& value) const override;
    void checkWritable(const Value& value) const override;
};

}  // namespace tunora::larder
