#pragma once

// The record that the crash writer stores under each key, and that the test
// expects back: its size varies with the key, so frames straddle pages.

#include "platform/value/value.h"

#include <cstdint>

namespace tunora::larder::test {

inline Value crashRecord(std::int64_t key) {
    return Map{{"key", key}, {"title", QString(int(40 + key % 300), QChar(u'a' + int(key % 26)))}};
}

}  // namespace tunora::larder::test
