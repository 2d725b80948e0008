#include "larder/box/key.h"

#include "larder/larder_error.h"
#include "larder/util/utf8.h"
#include "platform/value/value.h"

#include <string_view>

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
    // The hash of the code units: it serves in-memory sets only, and Qt's
    // seeded text hash costs ten times as much on a short key.
    const QString& text = std::get<1>(v_);
    return std::hash<std::u16string_view>{}(std::u16string_view(QStringView(text).utf16(), std::size_t(text.size()))) ^
           0x9e3779b97f4a7c15ULL;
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
