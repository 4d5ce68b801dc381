/*
 * Cuts incoming bytes into lines, carrying the unfinished tail in m_pending from one feed to the
 * next. The limit is checked before anything is appended, and passing it ends the splitter for
 * good.
 */
#include "LineSplitter.h"

namespace {

QByteArray withoutCarriageReturn(QByteArray line) {
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

}  // namespace

QList<QByteArray> LineSplitter::feed(QByteArrayView bytes) {
    QList<QByteArray> lines;
    if (m_overflowed) {
        return lines;
    }
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        // With a limit of 4, a pending "abc" followed by "de\n" would make 5 bytes and overflows.
        if (m_pending.size() + (end - start) > m_maxLineBytes) {
            return overflow(std::move(lines));
        }
        m_pending.append(bytes.sliced(start, end - start));
        lines.append(withoutCarriageReturn(std::move(m_pending)));
        // A moved-from array has no promised content, so the next line starts from a fresh one.
        m_pending = QByteArray();
        start = end + 1;
    }
    if (m_pending.size() + (bytes.size() - start) > m_maxLineBytes) {
        return overflow(std::move(lines));
    }
    m_pending.append(bytes.sliced(start));
    return lines;
}

QList<QByteArray> LineSplitter::overflow(QList<QByteArray> lines) {
    m_overflowed = true;
    m_pending = QByteArray();
    return lines;
}

QList<QByteArray> LineSplitter::finish() {
    QList<QByteArray> lines;
    if (!m_pending.isEmpty() && !m_overflowed) {
        lines.append(withoutCarriageReturn(std::move(m_pending)));
    }
    m_pending = QByteArray();
    return lines;
}
