#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace tunora {

// Text of UTF-8 bytes already known to be valid. Unlike QString::fromUtf8 it
// keeps a leading U+FEFF: a stored or received text that starts with one must
// read back unchanged.
QString textFromValidUtf8(QByteArrayView utf8);

// Writes the UTF-16 of UTF-8 bytes already known to be valid to `out`, which
// has room for as many units as there are bytes, and gives the number of
// units written. A leading U+FEFF is kept. Should the bytes not be valid
// after all, what they give is unspecified, but nothing is read or written
// out of bounds.
std::size_t decodeValidUtf8(const char* utf8, std::size_t bytes, char16_t* out) noexcept;

// The value of a hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace tunora
