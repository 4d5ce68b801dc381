/*
 * Collects raw bytes and decodes them only at a line break, so a UTF-8 character split between two
 * pieces arrives whole.
 */
#include "LogLines.h"

QStringList LogLines::append(const char* piece) {
    m_pending += piece ? piece : "";
    QStringList lines;
    std::size_t end = 0;
    while ((end = m_pending.find('\n')) != std::string::npos) {
        const QString line = QString::fromUtf8(m_pending.data(), qsizetype(end)).trimmed();
        m_pending.erase(0, end + 1);
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}
