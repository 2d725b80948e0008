#include "platform/core/heap.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <gtest/gtest.h>

namespace tunora {
namespace {

#if defined(__GLIBC__)
// A block of several megabytes comes from the heap, not from a mapping of
// its own, and freeing it keeps the heap's memory for the next allocations.
TEST(Heap, LargeBlocksComeFromTheHeapAndStayForReuseOnceFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's";
#endif
    keepFreedMemoryForReuse();
    const std::size_t bytes = 4 << 20;
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, bytes);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    const std::size_t heap = mallinfo2().arena;
    EXPECT_GE(heap, bytes);
    std::free(block);
    EXPECT_EQ(mallinfo2().arena, heap);
}
#endif

}  // namespace
}  // namespace tunora
