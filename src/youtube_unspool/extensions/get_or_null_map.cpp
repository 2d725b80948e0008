/*
 * Reads one key of a JSON object and sorts the outcome into nothing, a value or an exception. The
 * getT() forms share typed(), which does the null and kind checks, and then copy the value out.
 * get() and getList() do their own checks, since they differ in the result or the exception.
 */
#include "youtube_unspool/extensions/get_or_null_map.h"

#include "platform/core/error.h"
#include "youtube_unspool/exceptions/errors.h"

namespace tunora::unspool {

namespace {

// The value at `key` when of `kind`; nullptr when absent or null.
const Value* typed(const Value& object, const QString& key, ValueKind kind) {
    const Value& value = object[key];
    if (value.isNull()) {
        return nullptr;
    }
    // The kind must match exactly and nothing is converted: the text "42" read as an integer
    // throws.
    if (value.kind() != kind) {
        throw FormatError(
            QStringLiteral("Invalid type: %1 should be %2").arg(value.typeName(), kindName(kind)));
    }
    return &value;
}

}  // namespace

Value GetOrNullMap::get(const Value& object, const QString& key) {
    const Value& value = object[key];
    // Null passes this check, so a caller gets either a map or a null value and has to tell them
    // apart itself.
    if (!value.isNull() && !value.isMap()) {
        throw ProgramError(
            QStringLiteral("Expected an object at \"%1\", found %2").arg(key, value.typeName()));
    }
    return value;
}

template <>
std::optional<QString> GetOrNullMap::getT<QString>(const Value& object, const QString& key) {
    const Value* value = typed(object, key, ValueKind::Text);
    return value ? std::optional(value->toText()) : std::nullopt;
}

template <>
std::optional<std::int64_t> GetOrNullMap::getT<std::int64_t>(const Value& object,
                                                             const QString& key) {
    const Value* value = typed(object, key, ValueKind::Integer);
    return value ? std::optional(value->toInteger()) : std::nullopt;
}

template <>
std::optional<bool> GetOrNullMap::getT<bool>(const Value& object, const QString& key) {
    const Value* value = typed(object, key, ValueKind::Bool);
    return value ? std::optional(value->toBool()) : std::nullopt;
}

std::optional<List> GetOrNullMap::getList(const Value& object, const QString& key) {
    const Value& value = object[key];
    if (value.isNull()) {
        return std::nullopt;
    }
    if (!value.isList()) {
        throw FormatError(
            QStringLiteral("Invalid type: %1 should be of type List").arg(value.typeName()));
    }
    // The elements are handed over unchecked; a caller that needs objects must test each one.
    return value.toList();
}

}  // namespace tunora::unspool
