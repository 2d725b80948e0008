#pragma once

namespace tunora::l10n {

// Registers the QML module "Tunora.L10n" (the singleton S). Call once, before
// the first QML engine loads anything that imports it.
void registerQmlTypes();

}  // namespace tunora::l10n
