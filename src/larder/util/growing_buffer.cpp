/*
 * Manages one block that starts on the heap and, on Linux, moves into an anonymous mapping once a
 * grow reaches kMappedBytes; mapped_ records which kind data_ is, and so which calls may grow or
 * release it.
 */
#include "larder/util/growing_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#define TUNORA_GROWING_MAPPINGS 1
#endif

namespace tunora::larder {

// Even a capacity of kMappedBytes or more starts on the heap, as only grow() creates a mapping.
GrowingBuffer::GrowingBuffer(std::size_t capacity)
    : data_(static_cast<std::uint8_t*>(std::malloc(capacity))), capacity_(capacity) {
    if (!data_) {
        throw std::bad_alloc();
    }
}

GrowingBuffer::~GrowingBuffer() {
#if TUNORA_GROWING_MAPPINGS
    if (mapped_) {
        ::munmap(data_, capacity_);
        return;
    }
#endif
    std::free(data_);
}

void GrowingBuffer::grow(std::size_t capacity, std::size_t used) {
#if TUNORA_GROWING_MAPPINGS
    if (mapped_) {
        void* moved = ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<std::uint8_t*>(moved);
        capacity_ = capacity;
        return;
    }
    // The bound is inclusive: growing from 1 MiB to exactly 2 MiB already leaves the heap.
    if (capacity >= kMappedBytes) {
        void* mapping = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::bad_alloc();
        }
        // Advice only: without huge pages the mapping works all the same.
        (void)::madvise(mapping, capacity, MADV_HUGEPAGE);
        std::memcpy(mapping, data_, used);
        std::free(data_);
        data_ = static_cast<std::uint8_t*>(mapping);
        capacity_ = capacity;
        mapped_ = true;
        return;
    }
#endif
    (void)used;  // realloc keeps every byte
    // Held apart from data_ because a failed realloc returns null and leaves the old block
    // allocated.
    void* bigger = std::realloc(data_, capacity);
    if (!bigger) {
        throw std::bad_alloc();
    }
    data_ = static_cast<std::uint8_t*>(bigger);
    capacity_ = capacity;
}

}  // namespace tunora::larder
