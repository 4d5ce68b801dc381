#include "AudioInputWatch.h"

#include <algorithm>

void AudioInputWatch::start(qint64 nowMs, qint64 bytesPerSecond) {
    m_bytesPerSecond = std::max<qint64>(1, bytesPerSecond);
    m_lastDataMs = nowMs;
    m_lastPieceMs = 0;
    m_delivered = false;
}

std::optional<QString> AudioInputWatch::beforeRead(bool listed) const {
    if (listed) return std::nullopt;
    return QStringLiteral("the input device was removed");
}

std::optional<QString> AudioInputWatch::afterRead(qint64 nowMs, qsizetype bytes) {
    if (bytes > 0) {
        m_lastDataMs = nowMs;
        m_lastPieceMs = qint64(bytes) * 1000 / m_bytesPerSecond;
        m_delivered = true;
        return std::nullopt;
    }
    const qint64 silentMs = nowMs - m_lastDataMs;
    if (!m_delivered) {
        if (silentMs <= kStartUpGraceMs) return std::nullopt;
        return QStringLiteral("the input has delivered no data since its start %1 ms ago")
            .arg(silentMs);
    }
    if (silentMs <= m_lastPieceMs + kLongestSilenceMs) return std::nullopt;
    return QStringLiteral("the input has delivered no data for %1 ms after a piece of %2 ms")
        .arg(silentMs)
        .arg(m_lastPieceMs);
}
