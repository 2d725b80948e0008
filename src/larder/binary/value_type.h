#pragma once

// The type byte a value is written with, shared by the writer and the write
// check so that both decide alike. The type bytes and their bodies are drawn
// in box_format.h.
//
// The kind decides, except for lists: a list holding a null is written as a
// list of any values (10) whatever its element kind, so that a typed body
// never has to carry a null; any other list by its element kind (6 to 9, or
// 10 for any). Date-times, big integers and objects other than stored object
// lists go to the type adapters.

#include "larder/binary/box_format.h"
#include "platform/value/value.h"

namespace tunora::larder {

// 0 to 12 for the built-in kinds; -1 when an adapter must decide.
int builtInTypeOf(const Value& value);

}  // namespace tunora::larder
