/*
 * Walks a value depth first and throws at the first part the box format cannot carry.
 * builtInTypeOf picks a type from the value's kind and, for a list, from its elements; check
 * branches on that type, goes down into maps and lists of any values with a depth count, and
 * passes whatever has no built-in type to its adapter. The two entry points start that walk at
 * depth 0, for a bare value or for a frame. No state is kept between calls.
 */
#include "larder/binary/storable.h"

#include "larder/binary/limits.h"
#include "larder/binary/value_type.h"
#include "larder/larder_error.h"
#include "larder/object/larder_list.h"
#include "larder/registry/type_registry.h"
#include "larder/util/utf8.h"

namespace tunora::larder {

namespace {

// QString holds UTF-16, so it can carry half of a surrogate pair, which has no UTF-8 form.
void checkText(const QString& text) {
    if (utf8::hasUnpairedSurrogate(text)) {
        throw LarderError(QStringLiteral("Cannot write text with an unpaired surrogate: it has no UTF-8 form."));
    }
}

// `depth` is the number of lists and maps around the value, 0 at the top.
void check(const Value& value, const TypeRegistry& registry, int depth) {
    const int type = builtInTypeOf(value);
    switch (type) {
        case kTypeString: checkText(value.toText()); return;
        // builtInTypeOf gives this type only after finding no null in the list, so each element
        // here has a text to check.
        case kTypeStringList:
            for (const Value& e : value.asList()) {
                checkText(e.toText());
            }
            return;
        case kTypeList:
        case kTypeMap:
            // A top-level list has depth 0 and counts as level 1. At depth 511 the sum is 512 and
            // passes; at depth 512 it is 513 and throws. Testing before the descent also bounds
            // this function's own recursion. Typed lists are leaves and add no level.
            if (depth + 1 > kMaxNestingDepth) {
                throw LarderError(QStringLiteral("Cannot write value: lists and maps nested deeper than %1 levels.")
                                      .arg(kMaxNestingDepth));
            }
            if (type == kTypeList) {
                for (const Value& e : value.asList()) {
                    check(e, registry, depth + 1);
                }
            } else {
                for (const auto& [key, v] : value.asMap()) {
                    checkText(key);
                    check(v, registry, depth + 1);
                }
            }
            return;
        case kTypeLarderList: {
            // Never null here: builtInTypeOf returned kTypeLarderList because this same call gave
            // a list.
            const LarderList& list = *asLarderList(value);
            // size() counts UTF-16 units. The loop below admits only units up to 0xFF, one Latin-1
            // byte each, so the count is also the length in bytes.
            if (list.boxName().size() > kMaxShortCount) {
                throw LarderError(
                    QStringLiteral("Cannot write LarderList: the box name has more than 255 characters."));
            }
            for (QChar c : list.boxName()) {
                if (c.unicode() > 0xFF) {
                    throw LarderError(QStringLiteral("Cannot write LarderList: the box name must be Latin-1 text."));
                }
            }
            for (const Key& key : list.keys()) {
                checkStorableKey(key);
            }
            return;
        }
        case -1: {
            const ResolvedAdapter* resolved = registry.findAdapterForValue(value);
            if (!resolved) {
                throw LarderError(
                    QStringLiteral("Cannot write, unknown type: %1. Did you forget to register an adapter?")
                        .arg(value.typeName()));
            }
            resolved->adapter->checkWritable(value);
            return;
        }
        default: return;  // null, numbers, bools, bytes, typed lists of numbers and bools
    }
}

}  // namespace

int builtInTypeOf(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Null: return kTypeNull;
        case ValueKind::Integer: return kTypeInt;
        case ValueKind::Double: return kTypeDouble;
        case ValueKind::Bool: return kTypeBool;
        case ValueKind::Text: return kTypeString;
        case ValueKind::Bytes: return kTypeByteList;
        case ValueKind::List: {
            const List& list = value.asList();
            // An integer list [1, null, 3] returns kTypeList at its second element. An empty list
            // falls through to its element kind.
            for (const Value& e : list) {
                if (e.isNull()) {
                    return kTypeList;
                }
            }
            switch (list.elementKind()) {
                case ElementKind::Integer: return kTypeIntList;
                case ElementKind::Double: return kTypeDoubleList;
                case ElementKind::Bool: return kTypeBoolList;
                case ElementKind::Text: return kTypeStringList;
                case ElementKind::Any: return kTypeList;
            }
            return kTypeList;
        }
        case ValueKind::Map: return kTypeMap;
        case ValueKind::Object: return asLarderList(value) ? kTypeLarderList : -1;
        case ValueKind::DateTime:
        case ValueKind::BigInt: return -1;
    }
    return -1;
}

void checkStorableValue(const Value& value, const TypeRegistry& registry) { check(value, registry, 0); }

// The key is checked for deletions too, and a lazy frame is refused before the deletion test, so
// even a lazy deletion throws.
void checkStorableFrame(const Frame& frame, const TypeRegistry& registry) {
    checkStorableKey(frame.key());
    if (frame.lazy()) {
        throw ProgramError(QStringLiteral("A lazy frame holds no value and cannot be written"));
    }
    if (!frame.deleted()) {
        checkStorableValue(frame.value(), registry);
    }
}

}  // namespace tunora::larder
