#pragma once

// The far ends in the kernel's socket tables (/proc/PID/net/tcp, tcp6, udp,
// udp6), as the demo's watch on the program's connections reads them.

#include <QByteArray>
#include <QString>

namespace tunora::demo {

// A table's address field, "0100007F:1F90" (IPv4) or 32 hex digits and a
// port (IPv6), each 32-bit word of the address in a little-endian machine's
// order, as "address:port"; empty for an unconnected end, a loopback one
// (IPv4-mapped ones too) or a field that does not read.
QString offLoopbackEnd(const QByteArray& field);

}  // namespace tunora::demo
