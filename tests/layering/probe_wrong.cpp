// Must not compile: the music-service client stands above the store engine,
// so the store engine's targets cannot see its headers.
#include "devuduv/devuduv.h"
#include "larder/larder.h"

int layeringProbeWrong() { return 0; }
