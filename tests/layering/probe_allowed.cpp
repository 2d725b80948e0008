// Compiles: the store engine stands on the platform layer.
#include "larder/larder.h"
#include "platform/value/value.h"

int layeringProbeAllowed() { return 0; }
