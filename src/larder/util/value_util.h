#pragma once

// Helpers over the platform Value that the store needs: a deep hash consistent
// with Value's operator== and a text form for messages and Frame::toString.

#include "platform/value/value.h"

#include <cstddef>

namespace tunora::larder {

std::size_t hashValue(const Value& value) noexcept;

// Like a dynamic language prints it: null, true, 3, 3.0, text as is,
// [1, 2], {a: 1}; date-times in ISO form; big integers in decimal.
QString valueToString(const Value& value);

}  // namespace tunora::larder
