#include "platform/core/heap.h"

#include <cstdlib>  // defines __GLIBC__ with the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tunora {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Setting either turns off the allocator's own adjustment of both, which
    // would otherwise move the mapping threshold up to the largest block
    // freed and the trim threshold to twice that.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

}  // namespace tunora
