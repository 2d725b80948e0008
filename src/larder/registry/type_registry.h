#pragma once

// TypeRegistry: maps further value kinds to type ids through adapters
//. The store object is the registry of the whole store; every
// back end, byte writer and byte reader is given it.

#include "larder/registry/type_adapter.h"

#include <memory>

namespace tunora::larder {

class LarderListResolver;

// One registration: the adapter and its type id.
struct ResolvedAdapter {
    std::shared_ptr<const TypeAdapter> adapter;
    std::uint8_t typeId = 0;
};

class TypeRegistry {
public:
    virtual ~TypeRegistry() = default;
    virtual const ResolvedAdapter* findAdapterForTypeId(std::uint8_t typeId) const = 0;
    // An adapter for exactly the value's type, else the first registered one
    // whose kind the value belongs to, else nullptr.
    virtual const ResolvedAdapter* findAdapterForValue(const Value& value) const = 0;
    // What the stored object lists read through this registry resolve with.
    virtual std::shared_ptr<const LarderListResolver> larderListResolver() const { return nullptr; }
};

}  // namespace tunora::larder
