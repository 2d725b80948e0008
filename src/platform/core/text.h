#pragma once

#include <QByteArrayView>
#include <QString>

namespace tunora {

// Text of UTF-8 bytes already known to be valid. Unlike QString::fromUtf8 it
// keeps a leading U+FEFF: a stored or received text that starts with one must
// read back unchanged.
QString textFromValidUtf8(QByteArrayView utf8);

}  // namespace tunora
