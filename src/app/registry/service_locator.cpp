#include "app/registry/service_locator.h"

namespace tunora::app {

ServiceLocator& sl() {
    static ServiceLocator registry;
    return registry;
}

}  // namespace tunora::app
