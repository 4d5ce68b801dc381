#include "AudioInputWatch.h"

void AudioInputWatch::start(qint64 nowMs) {
    m_lastDataMs = nowMs;
    m_delivered = false;
}

std::optional<QString> AudioInputWatch::beforeRead(bool listed) const {
    if (listed) return std::nullopt;
    return QStringLiteral("the input device was removed");
}

std::optional<QString> AudioInputWatch::afterRead(qint64 nowMs, qsizetype bytes) {
    if (bytes > 0) {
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
    if (silentMs <= kLongestSilenceMs) return std::nullopt;
    return QStringLiteral("the input has delivered no data for %1 ms").arg(silentMs);
}
