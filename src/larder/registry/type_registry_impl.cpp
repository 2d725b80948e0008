/*
 * Keeps the adapters twice: in a table by type id for reading, and in registration order for
 * finding one that matches a value. Both refer to the same entries, owned by the ordered list, so
 * they must change together.
 */
#include "larder/registry/type_registry_impl.h"

#include "larder/adapters/big_int_adapter.h"
#include "larder/adapters/date_time_adapter.h"
#include "larder/object/larder_list.h"
#include "platform/core/error.h"

namespace tunora::larder {

namespace {
constexpr std::uint8_t kFirstAdapterTypeId = 13;
}

TypeRegistryImpl::TypeRegistryImpl(bool registerDefaults) {
    if (registerDefaults) {
        registerDefaultAdapters();
    }
}

void TypeRegistryImpl::registerAdapter(std::shared_ptr<const TypeAdapter> adapter) {
    if (!adapter) {
        throw ProgramError(QStringLiteral("registerAdapter: no adapter"));
    }
    const std::uint8_t id = adapter->typeId();
    if (id < kFirstAdapterTypeId) {
        throw ProgramError(QStringLiteral("Type id %1 is a built-in type; adapters take ids 13 to 255").arg(id));
    }
    // Replacing an adapter reuses its entry, so it keeps its place in the search order and
    // pointers already handed out see the new adapter.
    if (ResolvedAdapter* existing = byId_[id]) {
        existing->adapter = std::move(adapter);
        return;
    }
    // Allocated separately so that its address stays the same when ordered_ grows; byId_ points to
    // it.
    auto entry = std::make_unique<ResolvedAdapter>(ResolvedAdapter{std::move(adapter), id});
    byId_[id] = entry.get();
    ordered_.push_back(std::move(entry));
}

void TypeRegistryImpl::registerDefaultAdapters() {
    registerAdapter(std::make_shared<DateTimeWithTimezoneAdapter>());
    registerAdapter(std::make_shared<DateTimeAdapter>());
    registerAdapter(std::make_shared<BigIntAdapter>());
}

void TypeRegistryImpl::resetAdapters() {
    // This destroys the entries, so pointers from earlier lookups become invalid. The table must
    // be emptied too, or the next registration of an id would write to a destroyed entry.
    ordered_.clear();
    byId_.fill(nullptr);
}

const ResolvedAdapter* TypeRegistryImpl::findAdapterForTypeId(std::uint8_t typeId) const { return byId_[typeId]; }

const ResolvedAdapter* TypeRegistryImpl::findAdapterForValue(const Value& value) const {
    // An exact match wins even when registered later: if the first adapter says Subtype and the
    // third Exact, the third is returned.
    const ResolvedAdapter* firstSubtype = nullptr;
    for (const auto& entry : ordered_) {
        switch (entry->adapter->matches(value)) {
            case AdapterMatch::Exact: return entry.get();
            case AdapterMatch::Subtype:
                if (!firstSubtype) {
                    firstSubtype = entry.get();
                }
                break;
            case AdapterMatch::None: break;
        }
    }
    return firstSubtype;
}

void TypeRegistryImpl::setLarderListResolver(std::shared_ptr<const LarderListResolver> resolver) {
    resolver_ = std::move(resolver);
}

}  // namespace tunora::larder
