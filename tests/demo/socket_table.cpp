/*
 * Turns one address field of a kernel socket table into printable text. The field is split at its
 * colon, the hex words are unpacked into address bytes, and QHostAddress then classifies and
 * prints the result.
 */
#include "socket_table.h"

#include <QHostAddress>
#include <QList>

namespace tunora::demo {

QString offLoopbackEnd(const QByteArray& field) {
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 2 || (parts[0].size() != 8 && parts[0].size() != 32)) {
        return {};
    }
    bool ok = true;
    const int port = parts[1].toInt(&ok, 16);
    QByteArray bytes;
    // Stops at the first bad word, since each toUInt overwrites ok and a later good word would
    // hide the failure.
    for (qsizetype word = 0; ok && word + 8 <= parts[0].size(); word += 8) {
        // "0100007F" gives 0x0100007F, whose bytes taken lowest first are 7F 00 00 01, so
        // 127.0.0.1.
        const quint32 value = parts[0].mid(word, 8).toUInt(&ok, 16);
        for (int i = 0; i < 4; ++i) {
            bytes.append(char((value >> (8 * i)) & 0xff));
        }
    }
    if (!ok) {
        return {};
    }
    QHostAddress address;
    if (bytes.size() == 4) {
        address = QHostAddress(quint32((uchar(bytes[0]) << 24) | (uchar(bytes[1]) << 16) |
                                       (uchar(bytes[2]) << 8) | uchar(bytes[3])));
    } else {
        address = QHostAddress(reinterpret_cast<const quint8*>(bytes.constData()));
    }
    bool v4 = false;
    const quint32 mapped = address.toIPv4Address(&v4);
    if (v4) {
        address = QHostAddress(mapped);
    }
    if (address.isNull() || address.isLoopback() ||
        address == QHostAddress(QHostAddress::AnyIPv4) ||
        address == QHostAddress(QHostAddress::AnyIPv6)) {
        return {};
    }
    return address.toString() + u':' + QString::number(port);
}

}  // namespace tunora::demo
