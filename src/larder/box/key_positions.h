#pragma once

// KeyPositions: where keys stand in a sequence held elsewhere (a batch's
// frames, a transaction's added keys), found by hash: open addressing with
// linear probing over a power-of-two table kept at most half full. A slot
// holds a position plus one, 0 marking it empty; it holds no key, so it makes
// no copy of one: each probe reads the key at a position through the caller's
// `keyAt`, and the sequence must stay unchanged while the table is used.

#include "larder/box/key.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tunora::larder {

class KeyPositions {
public:
    KeyPositions() = default;
    explicit KeyPositions(std::size_t count) { reset(count); }

    bool isEmpty() const { return slots_.empty(); }

    // Room for `count` keys, none held.
    void reset(std::size_t count) {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(2 * count, 16));
        slots_.assign(size, 0);
        shift_ = 64 - std::countr_zero(size);
    }

    // The position of the key when it is held; otherwise holds it at
    // `position` and gives that.
    template <typename KeyAt>
    std::size_t findOrAdd(const Key& key, std::size_t position, const KeyAt& keyAt) {
        for (std::size_t i = home(key);; i = next(i)) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                slots_[i] = std::uint32_t(position + 1);
                return position;
            }
            if (keyAt(slot - 1) == key) {
                return slot - 1;
            }
        }
    }

    template <typename KeyAt>
    bool contains(const Key& key, const KeyAt& keyAt) const {
        for (std::size_t i = home(key);; i = next(i)) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) {
                return false;
            }
            if (keyAt(slot - 1) == key) {
                return true;
            }
        }
    }

private:
    // The high bits of the hash times 2^64 / phi: integer keys hash to
    // themselves, and keys a power of two apart would otherwise share a home.
    std::size_t home(const Key& key) const {
        return std::size_t((std::uint64_t(KeyHash{}(key)) * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (slots_.size() - 1); }

    std::vector<std::uint32_t> slots_;
    int shift_ = 64;
};

}  // namespace tunora::larder
