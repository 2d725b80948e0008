// Must not compile: the music-service client stands above the store engine,
// so the store engine's targets cannot see its headers.
#include "larder/larder.h"
#include "devuduv/devuduv.h"

int layeringProbeWrong() { return 0; }
