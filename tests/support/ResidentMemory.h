#pragma once

// The resident memory of this process as Linux reports it (/proc/self), for tests and
// benchmarks that bound how much memory a piece of work takes.

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

namespace ResidentMemory {

// One "VmRSS"/"VmHWM" line of /proc/self/status in bytes; -1 when it cannot be read.
inline qint64 statusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':')) {
            // "VmHWM:    123456 kB"
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// The resident size now.
inline qint64 currentBytes() {
    return statusBytes("VmRSS");
}

// The largest resident size since the last resetPeak() (or since the start).
inline qint64 peakBytes() {
    return statusBytes("VmHWM");
}

// Starts a new peak at the current resident size; false when the kernel refused.
inline bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

}  // namespace ResidentMemory
