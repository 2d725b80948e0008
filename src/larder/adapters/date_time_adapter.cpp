/*
 * Converts date-times to and from their stored bytes under two type ids, one keeping a UTC flag
 * and one for values without zone. Both adapters send the millisecond count through the same two
 * range checks, one for writing and one for reading. A count outside the range therefore ends in
 * LarderError in either direction.
 */
#include "larder/adapters/date_time_adapter.h"

#include "larder/binary/binary_reader.h"
#include "larder/binary/binary_writer.h"
#include "larder/binary/limits.h"
#include "larder/larder_error.h"

namespace tunora::larder {

namespace {

std::int64_t writableMillis(const Value& value) {
    const std::int64_t ms = value.toDateTime().millis();
    if (ms < -kMaxDateTimeMillis || ms > kMaxDateTimeMillis) {
        throw LarderError(QStringLiteral("Cannot write date-time: %1 ms since the epoch is outside the range "
                                         "of the date-time type.")
                              .arg(ms));
    }
    return ms;
}

std::int64_t readMillis(BinaryReader& reader) {
    const std::int64_t ms = reader.readInt();
    if (ms < -kMaxDateTimeMillis || ms > kMaxDateTimeMillis) {
        throw LarderError(QStringLiteral("Cannot read date-time: %1 ms since the epoch is outside the range "
                                         "of the date-time type. Frame might be corrupted.")
                              .arg(ms));
    }
    return ms;
}

}  // namespace

AdapterMatch DateTimeWithTimezoneAdapter::matches(const Value& value) const {
    if (!value.isDateTime()) {
        return AdapterMatch::None;
    }
    // A value without zone is only a Subtype here, because DateTimeAdapter claims it as Exact.
    return value.toDateTime().withoutZone() ? AdapterMatch::Subtype : AdapterMatch::Exact;
}

Value DateTimeWithTimezoneAdapter::read(BinaryReader& reader) const {
    const std::int64_t ms = readMillis(reader);
    // Any nonzero byte reads as UTC, though write() stores a bool.
    const bool utc = reader.readByte() != 0;
    return DateTime::fromMillis(ms, utc);
}

void DateTimeWithTimezoneAdapter::write(BinaryWriter& writer, const Value& value) const {
    // The range check throws before writeInt() runs, so a refused value adds no bytes.
    writer.writeInt(writableMillis(value));
    writer.writeBool(value.toDateTime().isUtc());
}

void DateTimeWithTimezoneAdapter::checkWritable(const Value& value) const { writableMillis(value); }

AdapterMatch DateTimeAdapter::matches(const Value& value) const {
    return value.isDateTime() && value.toDateTime().withoutZone() ? AdapterMatch::Exact : AdapterMatch::None;
}

Value DateTimeAdapter::read(BinaryReader& reader) const {
    // The range check keeps this product within 64 bits: at most 8.64e15 * 1000 = 8.64e18, below
    // the limit of about 9.22e18.
    return DateTime::withoutZoneFromMicros(readMillis(reader) * 1000);
}

void DateTimeAdapter::write(BinaryWriter& writer, const Value& value) const { writer.writeInt(writableMillis(value)); }

void DateTimeAdapter::checkWritable(const Value& value) const { writableMillis(value); }

}  // namespace tunora::larder
