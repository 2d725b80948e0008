/*
 * Registers the window's QML modules by calling their registration functions in a fixed order.
 */
#include "app/startup/qml_types.h"

#include "generated/l10n/qml_types.h"

// Written by the build for each module.
void qml_register_types_Tunora_State();
void qml_register_types_Tunora_Views();
void qml_register_types_Tunora_App();

namespace tunora::app {

void registerQmlTypes() {
    // The static's initializer runs the lambda once, however often this function is called.
    static const bool registered = [] {
        qml_register_types_Tunora_State();
        qml_register_types_Tunora_Views();
        l10n::registerQmlTypes();
        qml_register_types_Tunora_App();
        return true;
    }();
    (void)registered;
}

}  // namespace tunora::app
