/*
 * Makes type names readable for the registry's missing-type error and holds the one registry,
 * which is built on the first call of sl().
 */
#include "app/registry/service_locator.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tunora::app {

QString ServiceLocator::typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so free must release it; on failure the raw
    // name is used.
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : type.name());
}

ServiceLocator& sl() {
    static ServiceLocator registry;
    return registry;
}

}  // namespace tunora::app
