#pragma once

// The date-time adapters. Both store whole milliseconds since the
// epoch as binary64 (floored toward the past); instants more than
// 100,000,000 days (8.64e15 ms) from the epoch are refused on writing and on
// reading with LarderError.

#include "larder/registry/type_adapter.h"

namespace tunora::larder {

// Type 18: a date-time with zone: milliseconds, then 1 (UTC) or 0 (local time).
class DateTimeWithTimezoneAdapter final : public TypeAdapter {
public:
    static constexpr std::uint8_t kTypeId = 18;
    std::uint8_t typeId() const override { return kTypeId; }
    QString kindName() const override { return QStringLiteral("DateTime"); }
    AdapterMatch matches(const Value& value) const override;
    Value read(BinaryReader& reader) const override;
    void write(BinaryWriter& writer, const Value& value) const override;
    void checkWritable(const Value& value) const override;
};

// Type 16: a date-time without zone (DateTime::withoutZone()): milliseconds;
// reads back in local time, without zone.
class DateTimeAdapter final : public TypeAdapter {
public:
    static constexpr std::uint8_t kTypeId = 16;
    std::uint8_t typeId() const override { return kTypeId; }
    QString kindName() const override { return QStringLiteral("DateTimeWithoutTZ"); }
    AdapterMatch matches(const Value& value) const override;
    Value read(BinaryReader& reader) const override;
    void write(BinaryWriter& writer, const Value& value) const override;
    void checkWritable(const Value& value) const override;
};

}  // namespace tunora::larder
