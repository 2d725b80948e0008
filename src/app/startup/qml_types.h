#pragma once

namespace tunora::app {

// Registers the QML modules of the window: "Tunora.State" (Router,
// ThemeState, FontState), "Tunora.Views" (the shared views' models and
// rules), "Tunora.L10n" and "Tunora.App" (the QML files).
// Call once before the first engine loads the window.
void registerQmlTypes();

}  // namespace tunora::app
