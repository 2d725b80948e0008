#pragma once

// Key: a box key, an integer or a text. defaultKeyComparator is the one key
// order of every box: all integers (by value) before all texts; texts by their
// UTF-16 code units, a prefix first.
//
// Storable keys (what a box file can hold: integers 0..2^32-1 and
// texts of at most 255 bytes in UTF-8 without unpaired surrogates.
// checkStorableKey() refuses any other key with a LarderError.

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <variant>

namespace tunora {
class Value;
}

namespace tunora::larder {

class Key {
public:
    Key() : v_(std::int64_t(0)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Key(T i) : v_(static_cast<std::int64_t>(i)) {}
    Key(QString text) : v_(std::move(text)) {}
    Key(QStringView text) : v_(text.toString()) {}
    Key(QLatin1StringView text) : v_(QString(text)) {}
    Key(const char* utf8) : v_(QString::fromUtf8(utf8)) {}

    bool isInt() const { return v_.index() == 0; }
    bool isText() const { return v_.index() == 1; }
    // Strict accessors: ProgramError for the other kind.
    std::int64_t toInt() const;
    const QString& toText() const;

    // The integer or text, or nullptr for the other kind (unchecked fast access).
    const std::int64_t* intIf() const noexcept { return std::get_if<0>(&v_); }
    const QString* textIf() const noexcept { return std::get_if<1>(&v_); }

    // The integer in decimal, or the text itself.
    QString toString() const;
    Value toValue() const;

    std::size_t hash() const noexcept;

    friend bool operator==(const Key& a, const Key& b) = default;

private:
    std::variant<std::int64_t, QString> v_;
};

// Negative, zero or positive, as a sorts before, with or after b. Inline: the
// key index compares a dozen keys or more per lookup, and video ids differ
// in their first unit almost always.
inline int defaultKeyComparator(const Key& a, const Key& b) noexcept {
    if (const std::int64_t* x = a.intIf()) {
        const std::int64_t* y = b.intIf();
        if (!y) {
            return -1;
        }
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    const QString* y = b.textIf();
    if (!y) {
        return 1;
    }
    // UTF-16 code units from the first on; a prefix comes first.
    const QString& x = *a.textIf();
    const char16_t* p = QStringView(x).utf16();
    const char16_t* q = QStringView(*y).utf16();
    const qsizetype n = std::min(x.size(), y->size());
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != q[i]) {
            return p[i] < q[i] ? -1 : 1;
        }
    }
    return x.size() < y->size() ? -1 : (x.size() > y->size() ? 1 : 0);
}

struct KeyLess {
    bool operator()(const Key& a, const Key& b) const noexcept { return defaultKeyComparator(a, b) < 0; }
};

struct KeyCompare {
    int operator()(const Key& a, const Key& b) const noexcept { return defaultKeyComparator(a, b); }

    // A hint that orders as the key does wherever two hints differ, so that
    // most compares in the key index decide on hints alone (IndexableSkipList). An integer's
    // hint is its value shifted into 0 .. 2^63-1 in order; a text's is 2^63
    // plus its first four UTF-16 units packed, the first in the high bits and
    // missing ones as 0, less the last bit: up to the first unit in which two
    // such packings differ the texts agree, and a missing unit (0) stands
    // where the shorter text, a prefix of the other, ends.
    using Hint = std::uint64_t;
    static Hint hint(const Key& key) noexcept {
        if (const std::int64_t* i = key.intIf()) {
            return (std::uint64_t(*i) ^ (std::uint64_t(1) << 63)) >> 1;
        }
        const QString& text = *key.textIf();
        const char16_t* p = QStringView(text).utf16();
        const qsizetype n = std::min<qsizetype>(text.size(), 4);
        Hint h = 0;
        for (qsizetype i = 0; i < 4; ++i) {
            h = (h << 16) | (i < n ? p[i] : 0);
        }
        return (std::uint64_t(1) << 63) | (h >> 1);
    }
};

struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept { return k.hash(); }
};

inline constexpr std::int64_t kMaxIntKey = 0xFFFFFFFFLL;
inline constexpr int kMaxTextKeyBytes = 255;

// Throws LarderError when the key cannot be written to a box file unchanged.
void checkStorableKey(const Key& key);

}  // namespace tunora::larder

template <>
struct std::hash<tunora::larder::Key> {
    std::size_t operator()(const tunora::larder::Key& k) const noexcept { return k.hash(); }
};
