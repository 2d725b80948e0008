#pragma once

// The type byte a value is written with, as the write check (storable.h)
// decides it; the byte writer decides alike within its one walk over the
// value. The type bytes and their bodies are drawn in box_format.h.
//
// The kind decides, except for lists: a list holding a null is written as a
// list of any values (10) whatever its element kind, so that a typed body
// never has to carry a null; any other list by its element kind (6 to 9, or
// 10 for any). The writer writes a typed list in its typed form and starts
// it again as a list of any values at its first null. Date-times, big
// integers and objects other than stored object lists go to the type
// adapters.

#include "larder/binary/box_format.h"
#include "platform/value/value.h"

namespace tunora::larder {

// 0 to 12 for the built-in kinds; -1 when an adapter must decide.
int builtInTypeOf(const Value& value);

}  // namespace tunora::larder
