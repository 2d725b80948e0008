#include "platform/value/node_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TUNORA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TUNORA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TUNORA_POISON(p, n) ((void)(p), (void)(n))
#define TUNORA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tunora::detail {

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = NodePool::kMaxPooledBytes / kGranule + 1;

// A free block's first bytes link it to the next free block of its class.
struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays readable while the thread's other
// thread-local objects are destroyed; `closed` is set once the thread's
// blocks have gone back to the heap, after which nothing is kept.
struct Cache {
    FreeBlock* heads[kClasses];
    std::size_t bytes;
    bool closed;
};

thread_local Cache cache{};

void release(Cache& c) noexcept {
    for (std::size_t k = 1; k < kClasses; ++k) {
        for (FreeBlock* b = c.heads[k]; b != nullptr;) {
            TUNORA_UNPOISON(b, k * kGranule);
            FreeBlock* next = b->next;
            ::operator delete(b, k * kGranule);
            b = next;
        }
        c.heads[k] = nullptr;
    }
    c.bytes = 0;
}

struct Closer {
    ~Closer() {
        release(cache);
        cache.closed = true;
    }
};

thread_local Closer closer;

// The class of a block size; sizes round up to the granule.
constexpr std::size_t classOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }

}  // namespace

void* NodePool::allocate(std::size_t bytes) {
    const std::size_t k = classOf(bytes);
    if (k == 0 || k >= kClasses) {
        return ::operator new(bytes);
    }
    Cache& c = cache;
    if (FreeBlock* b = c.heads[k]) {
        TUNORA_UNPOISON(b, k * kGranule);
        c.heads[k] = b->next;
        c.bytes -= k * kGranule;
        return b;
    }
    return ::operator new(k * kGranule);
}

void NodePool::deallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::size_t k = classOf(bytes);
    if (k == 0 || k >= kClasses) {
        ::operator delete(block, bytes);
        return;
    }
    Cache& c = cache;
    const std::size_t size = k * kGranule;
    if (c.closed || c.bytes + size > kMaxCachedBytes) {
        ::operator delete(block, size);
        return;
    }
    // Touching the closer registers its destructor for this thread.
    (void)&closer;
    auto* b = static_cast<FreeBlock*>(block);
    b->next = c.heads[k];
    TUNORA_POISON(b, size);
    c.heads[k] = b;
    c.bytes += size;
}

std::size_t NodePool::cachedBytes() noexcept { return cache.bytes; }

void NodePool::trim() noexcept { release(cache); }

}  // namespace tunora::detail
