#include "larder/box/key.h"

#include "larder/larder_error.h"
#include "larder/util/utf8.h"
#include "platform/value/value.h"

namespace tunora::larder {

std::int64_t Key::toInt() const {
    if (!isInt()) {
        throw ProgramError(QStringLiteral("type 'String' is not a subtype of type 'int'"));
    }
    return std::get<0>(v_);
}

const QString& Key::toText() const {
    if (!isText()) {
        throw ProgramError(QStringLiteral("type 'int' is not a subtype of type 'String'"));
    }
    return std::get<1>(v_);
}

QString Key::toString() const { return isInt() ? QString::number(std::get<0>(v_)) : std::get<1>(v_); }

Value Key::toValue() const { return isInt() ? Value(std::get<0>(v_)) : Value(std::get<1>(v_)); }

std::size_t Key::hash() const noexcept {
    if (isInt()) {
        return std::hash<std::int64_t>{}(std::get<0>(v_));
    }
    return qHash(std::get<1>(v_)) ^ 0x9e3779b97f4a7c15ULL;
}

int defaultKeyComparator(const Key& a, const Key& b) noexcept {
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
    // QStringView::compare with case sensitivity compares UTF-16 code units.
    const int c = QStringView(*a.textIf()).compare(QStringView(*y), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void checkStorableKey(const Key& key) {
    if (key.isInt()) {
        const std::int64_t k = key.toInt();
        if (k < 0 || k > kMaxIntKey) {
            throw LarderError(QStringLiteral("Integer keys need to be in the range 0 - 0xFFFFFFFF"));
        }
        return;
    }
    const QString& text = key.toText();
    // A UTF-16 unit takes at most 3 UTF-8 bytes: short keys need no count.
    if (text.size() * 3 <= kMaxTextKeyBytes && !utf8::hasUnpairedSurrogate(text)) {
        return;
    }
    if (utf8::hasUnpairedSurrogate(text)) {
        throw LarderError(QStringLiteral("String keys must not contain unpaired surrogates"));
    }
    if (utf8::encodedLength(text) > kMaxTextKeyBytes) {
        throw LarderError(QStringLiteral("String keys need to be at most 255 bytes long in UTF-8"));
    }
}

}  // namespace tunora::larder
