#include "generated/l10n/qml_types.h"

// Written by the build for the "Tunora.L10n" module.
void qml_register_types_Tunora_L10n();

namespace tunora::l10n {

void registerQmlTypes() {
    static const bool registered = (qml_register_types_Tunora_L10n(), true);
    (void)registered;
}

}  // namespace tunora::l10n
