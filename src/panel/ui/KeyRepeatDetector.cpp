/*
 * Remembers the key and timestamp of the last release and compares the next press with them; that
 * press clears the memory, so a release explains at most one press.
 */
#include "KeyRepeatDetector.h"

#include <QKeyEvent>

bool KeyRepeatDetector::isRepeat(const QKeyEvent& event) {
    if (event.type() == QEvent::KeyRelease) {
        m_releasedKey = event.key();
        m_releasedAt = event.timestamp();
        return event.isAutoRepeat();
    }
    const bool pairedWithRelease =
        m_releasedAt != 0 && event.key() == m_releasedKey && event.timestamp() == m_releasedAt;
    m_releasedKey = 0;
    m_releasedAt = 0;
    return event.isAutoRepeat() || pairedWithRelease;
}
