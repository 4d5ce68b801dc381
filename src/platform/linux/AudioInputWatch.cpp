#include "AudioInputWatch.h"

void AudioInputWatch::start(qint64 nowMs) {
    m_lastDataMs = nowMs;
}

std::optional<QString> AudioInputWatch::beforeRead(bool listed) const {
    if (listed) return std::nullopt;
    return QStringLiteral("the input device was removed");
}

std::optional<QString> AudioInputWatch::afterRead(qint64 nowMs, qsizetype bytes) {
    if (bytes > 0) {
        m_lastDataMs = nowMs;
        return std::nullopt;
    }
    if (nowMs - m_lastDataMs <= kLongestSilenceMs) return std::nullopt;
    return QStringLiteral("the input has delivered no data for %1 ms").arg(nowMs - m_lastDataMs);
}
