#pragma once

// TypeAdapter: reads and writes one further kind of value under its type id
//. The kind an adapter handles is told by matches(): Exact for
// the value's own type, Subtype for a value that merely belongs to the kind
// (a date-time without zone is also a date-time).

#include "platform/value/value.h"

#include <cstdint>

namespace tunora::larder {

class BinaryReader;
class BinaryWriter;

enum class AdapterMatch : std::uint8_t { None, Subtype, Exact };

class TypeAdapter {
public:
    virtual ~TypeAdapter() = default;
    virtual std::uint8_t typeId() const = 0;
    // The name of the kind handled, for messages.
    virtual QString kindName() const = 0;
    virtual AdapterMatch matches(const Value& value) const = 0;
    virtual Value read(BinaryReader& reader) const = 0;
    virtual void write(BinaryWriter& writer, const Value& value) const = 0;
    // Throws LarderError when write() could not encode the value faithfully;
    // called before anything of a write changes (default: accepts everything).
    virtual void checkWritable(const Value& value) const { (void)value; }
};

}  // namespace tunora::larder
