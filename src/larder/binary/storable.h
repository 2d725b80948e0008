#pragma once

// Write checks made before anything of a write changes: whatever passes them
// the byte writer encodes faithfully (it makes the same checks again, as a
// last guard). Keys outside the key fields, text with unpaired surrogates, big
// integers of more than 255 digits, stored object lists with an unfit box name
// or key, date-times outside the date-time range, nesting deeper than
// kMaxNestingDepth and values no adapter can write are refused with the
// LarderError the writer would raise.

#include "larder/binary/frame.h"

#include <vector>

namespace tunora::larder {

class TypeRegistry;

void checkStorableValue(const Value& value, const TypeRegistry& registry);
// The key, and the value unless the frame is a deletion.
void checkStorableFrame(const Frame& frame, const TypeRegistry& registry);

}  // namespace tunora::larder
