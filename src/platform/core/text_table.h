#pragma once

// SharedTextTable: one QString per distinct short byte string, for readers
// that meet the same map keys and short texts thousands of times in one
// document (JSON answers, the store's records). Sharing the text saves an
// allocation and a conversion per use, and equal keys become the same text,
// which maps compare by address first.
//
// The table holds views of the bytes it was given, not copies: the bytes
// must stay unchanged while the table lives (readers keep one table per
// document they read). Texts are numbered from 0 in the order added; the
// numbers stay valid while the table grows.

#include "platform/core/hash.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace tunora {

class SharedTextTable {
public:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;

    // The number of the bytes, or kAbsent.
    std::uint32_t find(std::string_view bytes) const {
        if (slots_.empty()) {
            return kAbsent;
        }
        for (std::size_t i = hashShortBytes(bytes) & mask(); slots_[i].data != nullptr; i = (i + 1) & mask()) {
            if (slots_[i].size == bytes.size() && sameBytes(slots_[i].data, bytes.data(), bytes.size())) {
                return slots_[i].id;
            }
        }
        return kAbsent;
    }

    // Adds bytes that find() does not know, with their text; gives its number.
    std::uint32_t add(std::string_view bytes, QString text) {
        if ((texts_.size() + 1) * 2 > slots_.size()) {
            rehash(slots_.empty() ? 64 : slots_.size() * 2);
        }
        const auto id = std::uint32_t(texts_.size());
        place({bytes.data() != nullptr ? bytes.data() : "", std::uint32_t(bytes.size()), id});
        texts_.push_back(std::move(text));
        return id;
    }

    const QString& text(std::uint32_t id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

private:
    struct Slot {
        const char* data = nullptr;  // nullptr: empty
        std::uint32_t size = 0;
        std::uint32_t id = 0;
    };

    std::size_t mask() const { return slots_.size() - 1; }

    // Whether n bytes at a and b are equal: the texts are short, so words are
    // compared in place of a call, the tail as a word overlapping the last.
    static bool sameBytes(const char* a, const char* b, std::size_t n) {
        const auto word = [](const char* p) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            return w;
        };
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8) {
                if (word(a + i) != word(b + i)) {
                    return false;
                }
            }
            return word(a + n - 8) == word(b + n - 8);
        }
        if (n >= 4) {
            std::uint32_t a0, a1, b0, b1;
            std::memcpy(&a0, a, 4);
            std::memcpy(&a1, a + n - 4, 4);
            std::memcpy(&b0, b, 4);
            std::memcpy(&b1, b + n - 4, 4);
            return a0 == b0 && a1 == b1;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    void place(const Slot& slot) {
        std::size_t i = hashShortBytes({slot.data, slot.size}) & mask();
        while (slots_[i].data != nullptr) {
            i = (i + 1) & mask();
        }
        slots_[i] = slot;
    }

    void rehash(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (const Slot& slot : old) {
            if (slot.data != nullptr) {
                place(slot);
            }
        }
    }

    // At most half full, so probes stay short; made on the first add, as a
    // reader of one small record may never share a text.
    std::vector<Slot> slots_;
    std::vector<QString> texts_;
};

}  // namespace tunora
