#include "Utf8PieceBuffer.h"

namespace {

// Length of the UTF-8 sequence a lead byte starts; 0 for a continuation byte, 1 for anything
// that cannot start a longer sequence (decoded as it stands).
int sequenceLength(unsigned char byte) {
    if ((byte & 0xC0) == 0x80)
        return 0;
    if ((byte & 0xE0) == 0xC0)
        return 2;
    if ((byte & 0xF0) == 0xE0)
        return 3;
    if ((byte & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Number of bytes at the end of `bytes` that start a character still missing bytes.
std::size_t incompleteTail(const std::string& bytes) {
    const std::size_t size = bytes.size();
    // A sequence is at most 4 bytes, so its lead byte is among the last 3 when it is incomplete.
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const int length = sequenceLength(static_cast<unsigned char>(bytes[size - back]));
        if (length == 0)
            continue;
        return length > static_cast<int>(back) ? back : 0;
    }
    return 0;
}

}  // namespace

QString Utf8PieceBuffer::take(std::string_view bytes) {
    m_pending.append(bytes);
    const std::size_t held = incompleteTail(m_pending);
    const std::size_t complete = m_pending.size() - held;
    if (complete == 0)
        return QString();
    QString text = QString::fromUtf8(m_pending.data(), static_cast<qsizetype>(complete));
    m_pending.erase(0, complete);
    return text;
}

QString Utf8PieceBuffer::flush() {
    QString text = QString::fromUtf8(m_pending.data(), static_cast<qsizetype>(m_pending.size()));
    m_pending.clear();
    return text;
}
