#pragma once

// Typed reads of one key of a JSON object from an answer of the service.
// A key that is absent or holds null reads as nothing. A value of another
// type than asked is the answer's fault, not ours: getT and getList throw
// FormatError ("Invalid type: int should be String") for it, which retry()
// treats as an expected failure. get() is stricter: a non-object there is a
// ProgramError.

#include "platform/value/value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tunora::unspool {

struct GetOrNullMap {
    // The object at `key`, or null.
    static Value get(const Value& object, const QString& key);

    // The value at `key` when of type T (QString, std::int64_t, bool).
    template <typename T>
    static std::optional<T> getT(const Value& object, const QString& key);

    // The list at `key` (its elements are meant to be objects).
    static std::optional<List> getList(const Value& object, const QString& key);
};

template <>
std::optional<QString> GetOrNullMap::getT<QString>(const Value& object, const QString& key);
template <>
std::optional<std::int64_t> GetOrNullMap::getT<std::int64_t>(const Value& object,
                                                             const QString& key);
template <>
std::optional<bool> GetOrNullMap::getT<bool>(const Value& object, const QString& key);

}  // namespace tunora::unspool
