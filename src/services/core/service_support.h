#pragma once

// Small pieces the application services share: the clock they stamp records
// with, tolerant readers of stored settings, the record copy rule, and the
// domains a link of the video service may come from.

#include "platform/value/value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tunora::larder {
class Box;
}

namespace tunora::services {

// Epoch milliseconds. Services take one so tests can fix the time.
using Clock = std::function<std::int64_t()>;
std::int64_t systemMillis();

// The stored boolean under `key`, or `fallback` when the key is absent or
// holds anything but a boolean (a backup made elsewhere may hold anything).
bool boolSetting(const larder::Box& box, const QString& key, bool fallback);
// The stored integer under `key` when it is a position in a list of `size`
// entries; nothing otherwise.
std::optional<qsizetype> positionSetting(const larder::Box& box, const QString& key,
                                         qsizetype size);

// A new map with the entries of `map` in its order; the values are shared.
// Records are built as such copies so that a caller's map, and a record the
// store holds, never change behind their owner's back.
Map copyOf(const Map& map);

// The hosts a link of the video service may name: the main domain (any
// host that contains it, "music." and "www." alike) and the short-link host.
struct LinkDomains {
    QString mainDomain;
    QString shortDomain;

    // From the build configuration: the video origin's host without "www.",
    // and the short-link host.
    static LinkDomains fromBuild();
    bool accepts(const QString& host) const;
};

}  // namespace tunora::services
