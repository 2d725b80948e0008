#pragma once

// The type byte of a value ("Deciding the type byte"), shared by
// the writer and the write check so that both decide alike.

#include "platform/value/value.h"

#include <cstdint>

namespace tunora::larder {

enum BuiltInType : std::uint8_t {
    kTypeNull = 0,
    kTypeInt = 1,
    kTypeDouble = 2,
    kTypeBool = 3,
    kTypeString = 4,
    kTypeByteList = 5,
    kTypeIntList = 6,
    kTypeDoubleList = 7,
    kTypeBoolList = 8,
    kTypeStringList = 9,
    kTypeList = 10,
    kTypeMap = 11,
    kTypeLarderList = 12,
};

// 0 to 12 for the built-in kinds; -1 when an adapter must decide.
int builtInTypeOf(const Value& value);

}  // namespace tunora::larder
