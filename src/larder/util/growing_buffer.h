#pragma once

// GrowingBuffer: the bytes of a byte writer, grown without copying where the
// system allows it. Below kMappedBytes they come from malloc and grow with
// realloc. From kMappedBytes on they lie in a mapping of their own, asked for
// transparent huge pages and grown with mremap: the pages written so far move
// with it and are neither copied nor touched again, and a batch of many
// megabytes takes a page fault per 2 MiB instead of one per 4 KiB (each fault
// costs microseconds, more than encoding the kilobytes of a frame). Where
// mappings cannot grow, every size comes from malloc.
//
// Error contract: std::bad_alloc when the memory cannot be had; the buffer is
// then as it was.

#include <cstddef>
#include <cstdint>

namespace tunora::larder {

class GrowingBuffer {
public:
    static constexpr std::size_t kMappedBytes = std::size_t(2) << 20;

    explicit GrowingBuffer(std::size_t capacity);
    ~GrowingBuffer();
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

    // Grows to `capacity` bytes (more than now), keeping the first `used`.
    void grow(std::size_t capacity, std::size_t used);

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

}  // namespace tunora::larder
