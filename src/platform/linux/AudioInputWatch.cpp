/*
 * Judges a recording by the clock alone: start() sets the marks, and each read that brings data
 * moves them on. An empty read is measured against them and yields a cause once the silence is too
 * long.
 */
#include "AudioInputWatch.h"

#include <algorithm>

void AudioInputWatch::start(qint64 nowMs, qint64 bytesPerSecond) {
    m_bytesPerSecond = std::max<qint64>(1, bytesPerSecond);
    m_lastDataMs = nowMs;
    m_coveredUntilMs = nowMs;
    m_delivered = false;
}

std::optional<QString> AudioInputWatch::beforeRead(bool listed) const {
    if (listed) return std::nullopt;
    return QStringLiteral("the input device was removed");
}

std::optional<QString> AudioInputWatch::afterRead(qint64 nowMs, qsizetype bytes) {
    if (bytes > 0) {
        // At 32000 bytes per second, 3200 bytes read at 1000 ms and again at 1010 ms cover until
        // 1200, so silence is accepted for 190 + 1000 ms after the second read.
        const qint64 from = std::max(m_coveredUntilMs, nowMs);
        m_coveredUntilMs = std::min(from + qint64(bytes) * 1000 / m_bytesPerSecond,
                                    nowMs + kLongestPieceMs);
        m_lastDataMs = nowMs;
        m_delivered = true;
        return std::nullopt;
    }
    const qint64 silentMs = nowMs - m_lastDataMs;
    if (!m_delivered) {
        if (silentMs <= kStartUpGraceMs) return std::nullopt;
        return QStringLiteral("the input has delivered no data since its start %1 ms ago")
            .arg(silentMs);
    }
    const qint64 pieceMs = m_coveredUntilMs - m_lastDataMs;
    if (silentMs <= pieceMs + kLongestSilenceMs) return std::nullopt;
    return QStringLiteral("the input has delivered no data for %1 ms after a piece of %2 ms")
        .arg(silentMs)
        .arg(pieceMs);
}
