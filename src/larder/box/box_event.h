#pragma once

// BoxEvent: a change of one key of a box: the key and its new
// value; null when the key was deleted (a deletion and a write of null look
// alike: an event carries no separate deletion mark).

#include "larder/box/key.h"
#include "platform/value/value.h"

namespace tunora::larder {

struct BoxEvent {
    Key key;
    Value value;

    friend bool operator==(const BoxEvent& a, const BoxEvent& b) { return a.key == b.key && a.value == b.value; }
    std::size_t hash() const noexcept;
    QString toString() const;
};

}  // namespace tunora::larder
