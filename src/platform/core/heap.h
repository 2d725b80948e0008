#pragma once

namespace tunora {

// Has the C library's allocator keep memory freed at the top of the heap for
// the next allocations, up to 32 MiB, and serve blocks of up to 8 MiB from
// the heap rather than from mappings of their own.
//
// By default a large tree built while another is alive (an answer parsed
// while the last one is on screen, a box opened beside others) grows the
// heap, and freeing it hands the memory back to the system at once: every
// such build then pays for fresh pages again, and parsing an answer while
// one parsed earlier was kept took five times as long as without it.
//
// The program calls it once at start-up, before it starts other threads; so
// do the benchmarks that build trees. Does nothing where the C library is
// not the GNU one.
void keepFreedMemoryForReuse();

}  // namespace tunora
