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
            if (slots_[i].size == bytes.size() && std::memcmp(slots_[i].data, bytes.data(), bytes.size()) == 0) {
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
