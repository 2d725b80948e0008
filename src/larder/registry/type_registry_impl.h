#pragma once

#include "larder/registry/type_registry.h"

#include <array>
#include <vector>

namespace tunora::larder {

// The registry: adapters by type id, in registration order. Type ids 0 to 12
// are the built-in kinds and cannot be taken by an adapter (ProgramError):
// the reader decodes them directly, so such an adapter could write values
// that read back as something else.
class TypeRegistryImpl : public TypeRegistry {
public:
    // With the three default adapters (18, 16, 17, in this order) unless told otherwise.
    explicit TypeRegistryImpl(bool registerDefaults = true);

    // A later registration under the same id replaces the earlier one in its place.
    void registerAdapter(std::shared_ptr<const TypeAdapter> adapter);
    // DateTimeWithTimezoneAdapter (18), DateTimeAdapter (16), BigIntAdapter (17).
    void registerDefaultAdapters();
    void resetAdapters();

    const ResolvedAdapter* findAdapterForTypeId(std::uint8_t typeId) const override;
    const ResolvedAdapter* findAdapterForValue(const Value& value) const override;

    void setLarderListResolver(std::shared_ptr<const LarderListResolver> resolver);
    std::shared_ptr<const LarderListResolver> larderListResolver() const override { return resolver_; }

private:
    // Pointers stay valid while the registration stands.
    std::vector<std::unique_ptr<ResolvedAdapter>> ordered_;
    std::array<ResolvedAdapter*, 256> byId_{};
    std::shared_ptr<const LarderListResolver> resolver_;
};

}  // namespace tunora::larder
