#pragma once

// Memory figures of this process from /proc/self/status.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tunora::bench {

// The number a field of /proc/self/status holds: KiB for the memory fields
// ("VmRSS", "VmHWM"), a count for "Threads"; -1 where /proc lacks it.
inline long statusValue(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// The process's resident memory (VmRSS) in KiB.
inline long residentKiB() { return statusValue("VmRSS"); }

}  // namespace tunora::bench
