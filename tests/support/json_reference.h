#pragma once

// A plain reading of JSON through simdjson's document tree, to check the
// program's own reader against: for any input, both give the same value or
// both refuse it (the reader also takes integers past 64 bits, as doubles).

#include "platform/core/text.h"
#include "platform/value/value.h"

#include <simdjson.h>

#include <QByteArrayView>

#include <optional>
#include <string>

namespace tunora::test {

inline Value referenceValue(simdjson::dom::element e) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::NULL_VALUE: return Value();
        case element_type::BOOL: return Value(bool(e.get_bool().value_unsafe()));
        case element_type::INT64: return Value(std::int64_t(e.get_int64().value_unsafe()));
        case element_type::UINT64: return Value(double(e.get_uint64().value_unsafe()));
        case element_type::DOUBLE: return Value(e.get_double().value_unsafe());
        case element_type::STRING: {
            const std::string_view s = e.get_string().value_unsafe();
            return Value(textFromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size()))));
        }
        case element_type::ARRAY: {
            List list;
            const simdjson::dom::array array = e.get_array().value_unsafe();
            for (simdjson::dom::element child : array) {
                list.append(referenceValue(child));
            }
            return Value(list);
        }
        case element_type::OBJECT: {
            Map map;
            const simdjson::dom::object object = e.get_object().value_unsafe();
            for (simdjson::dom::key_value_pair field : object) {
                map.insert(textFromValidUtf8(
                               QByteArrayView(field.key.data(), qsizetype(field.key.size()))),
                           referenceValue(field.value));
            }
            return Value(map);
        }
    }
    return Value();
}

// The value of the document, or nothing with the error in `error`. Nesting
// is allowed far deeper than the reader allows it.
inline std::optional<Value> referenceJson(QByteArrayView bytes,
                                          simdjson::error_code* error = nullptr) {
    static simdjson::dom::parser parser(simdjson::SIMDJSON_MAXSIZE_BYTES);
    static const bool allocated = parser.allocate(4096, 4096) == simdjson::SUCCESS;
    (void)allocated;
    simdjson::dom::element root;
    const simdjson::error_code e =
        parser.parse(std::string(bytes.data(), std::size_t(bytes.size()))).get(root);
    if (error) {
        *error = e;
    }
    if (e != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return referenceValue(root);
}

// How deeply lists and maps nest in the value (a scalar: 0).
inline int nestingOf(const Value& v) {
    int deepest = 0;
    if (v.isList()) {
        for (const Value& item : v.asList()) {
            deepest = std::max(deepest, nestingOf(item));
        }
        return deepest + 1;
    }
    if (v.isMap()) {
        for (const auto& entry : v.asMap()) {
            deepest = std::max(deepest, nestingOf(entry.second));
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace tunora::test
