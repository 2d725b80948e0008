#pragma once

// SharedTextTable: one QString per distinct short byte string, for readers
// that meet the same map keys and short texts thousands of times in one
// document (JSON answers, the store's records). Sharing the text saves an
// allocation and a conversion per use, and equal keys become the same text,
// which maps compare by address first.
//
// Texts are numbered from 0 in the order added; the numbers stay valid
// while the table grows.
//
// A slot keeps the first and the last eight bytes of its text beside the
// size, which tell texts of up to 16 bytes apart with no look at the bytes
// themselves; longer ones compare their middle, which the table keeps a
// copy of, only when those agree. A lookup thus touches the slot and the
// table's own few kilobytes of copies, never the document's bytes far back
// where the text first came.

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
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
        const Words w = wordsOf(bytes);
        for (std::size_t i = w.hash() & mask(); slots_[i].id != kAbsent; i = (i + 1) & mask()) {
            const Slot& s = slots_[i];
            if (s.head == w.head && s.tail == w.tail && s.size == w.size &&
                (w.size <= 16 || sameMiddle(s.copy, bytes.data(), w.size))) {
                return s.id;
            }
        }
        return kAbsent;
    }

    // Makes room for about `count` texts, so that the table need not grow
    // while they are added.
    void reserve(std::size_t count) {
        std::size_t size = 64;
        while (size < count * 2) {
            size *= 2;
        }
        if (size > slots_.size()) {
            rehash(size);
        }
        texts_.reserve(count);
    }

    // Adds bytes that find() does not know, with their text; gives its number.
    std::uint32_t add(std::string_view bytes, QString text) {
        if ((texts_.size() + 1) * 2 > slots_.size()) {
            rehash(slots_.empty() ? 64 : slots_.size() * 2);
        }
        const auto id = std::uint32_t(texts_.size());
        const Words w = wordsOf(bytes);
        place({w.head, w.tail, bytes.size() > 16 ? keep(bytes) : nullptr, w.size, id});
        texts_.push_back(std::move(text));
        return id;
    }

    const QString& text(std::uint32_t id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }

  private:
    // The bytes' size and their first and last eight bytes (texts under
    // eight bytes: every byte, in head). Equal texts give equal words; for
    // texts of at most 16 bytes equal words mean equal texts.
    struct Words {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::uint32_t size = 0;

        std::size_t hash() const {
            std::uint64_t h =
                (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ size) * 0xFF51AFD7ED558CCDULL;
            return std::size_t(h ^ (h >> 31));
        }
    };

    static Words wordsOf(std::string_view bytes) {
        const char* p = bytes.data();
        const std::size_t n = bytes.size();
        Words w;
        w.size = std::uint32_t(n);
        if (n >= 8) {
            std::memcpy(&w.head, p, 8);
            std::memcpy(&w.tail, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t a;
            std::uint32_t b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            w.head = std::uint64_t(a) | std::uint64_t(b) << 32;
        } else if (n > 0) {
            const auto byte = [p](std::size_t i) {
                return std::uint64_t(static_cast<unsigned char>(p[i]));
            };
            w.head = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
        }
        return w;
    }

    // Whether the bytes between the first and the last eight of two texts of
    // n > 16 bytes agree: eight at a time, the last eight overlapping.
    static bool sameMiddle(const char* a, const char* b, std::size_t n) {
        const auto word = [](const char* p) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            return w;
        };
        std::uint64_t differ = 0;
        std::size_t i = 8;
        for (; i + 16 < n; i += 8) {
            differ |= word(a + i) ^ word(b + i);
        }
        return (differ | (word(a + n - 16) ^ word(b + n - 16))) == 0;
    }

    struct Slot {
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        // The table's copy of a text over 16 bytes.
        const char* copy = nullptr;
        std::uint32_t size = 0;
        std::uint32_t id = kAbsent;  // kAbsent: an empty slot
    };

    // A copy of the bytes in storage that stays put while the table lives.
    const char* keep(std::string_view bytes) {
        static constexpr std::size_t kChunkBytes = 4096;
        if (chunkLeft_ < bytes.size()) {
            const std::size_t size = std::max(kChunkBytes, bytes.size());
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            chunkNext_ = chunks_.back().get();
            chunkLeft_ = size;
        }
        char* at = chunkNext_;
        std::memcpy(at, bytes.data(), bytes.size());
        chunkNext_ += bytes.size();
        chunkLeft_ -= bytes.size();
        return at;
    }

    std::size_t mask() const { return slots_.size() - 1; }

    void place(const Slot& slot) {
        const Words w{slot.head, slot.tail, slot.size};
        std::size_t i = w.hash() & mask();
        while (slots_[i].id != kAbsent) {
            i = (i + 1) & mask();
        }
        slots_[i] = slot;
    }

    void rehash(std::size_t size) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
        for (const Slot& slot : old) {
            if (slot.id != kAbsent) {
                place(slot);
            }
        }
    }

    // At most half full, so probes stay short; made on the first add, as a
    // reader of one small record may never share a text.
    std::vector<Slot> slots_;
    std::vector<QString> texts_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* chunkNext_ = nullptr;
    std::size_t chunkLeft_ = 0;
};

}  // namespace tunora
