#pragma once

// NodePool: the memory of lists' and maps' bodies, kept per thread for reuse.
//
// Readers build trees of thousands of small bodies, and trees are freed
// whole; the general heap then spends a large share of a parse splitting and
// merging chunks. The pool keeps freed blocks on one free list per size
// class (16-byte steps up to kMaxPooledBytes) and hands them out again
// before it asks the heap.
//
// Every block is an allocation of its own from ::operator new, so a block
// may be freed on any thread and may outlive the thread that made it: the
// freeing thread keeps it or gives it back to the heap. A thread keeps at
// most kMaxCachedBytes of free blocks, the rest goes back to the heap at
// once; a thread's cached blocks go back when the thread ends. Blocks freed
// after that (static values torn down at exit) go straight to the heap.
//
// Under AddressSanitizer a cached block stays poisoned until it is handed
// out again, so a use after free is still reported.

#include <cstddef>

namespace tunora::detail {

class NodePool {
public:
    static constexpr std::size_t kMaxPooledBytes = 2048;
    static constexpr std::size_t kMaxCachedBytes = std::size_t(32) << 20;

    // A block of at least `bytes`, aligned for any object; std::bad_alloc
    // when the heap has none.
    static void* allocate(std::size_t bytes);
    // Frees a block from allocate() with the same `bytes`.
    static void deallocate(void* block, std::size_t bytes) noexcept;

    // The bytes of free blocks the calling thread keeps (for tests).
    static std::size_t cachedBytes() noexcept;
    // Gives the calling thread's free blocks back to the heap.
    static void trim() noexcept;
};

}  // namespace tunora::detail
