#pragma once

// Watches the thread it is made on for stalls: a precise timer ticks every `interval` and
// records how late each tick came. A tick that comes more than `interval` after the previous
// one shows the event loop was busy for the difference. Needs a running Qt event loop on that
// thread; header-only, Qt Core only.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

class StallMonitor {
public:
    explicit StallMonitor(std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : m_interval(interval) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(int(interval.count()));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start() {
        m_lateness.clear();
        m_times.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

    // How late the latest tick was, at most, in milliseconds.
    double maxStallMs() const {
        return m_lateness.empty() ? 0.0
                                  : *std::max_element(m_lateness.cbegin(), m_lateness.cend());
    }
    // Ticks that came more than `thresholdMs` late.
    int stallsOver(double thresholdMs) const {
        return int(std::count_if(m_lateness.cbegin(), m_lateness.cend(),
                                 [&](double late) { return late > thresholdMs; }));
    }
    int tickCount() const { return int(m_lateness.size()); }
    // (when since start(), how late) of each tick later than `thresholdMs`, in milliseconds.
    std::vector<std::pair<double, double>> stallsOverWithTimes(double thresholdMs) const {
        std::vector<std::pair<double, double>> result;
        for (size_t i = 0; i < m_lateness.size(); ++i) {
            if (m_lateness[i] > thresholdMs) result.emplace_back(m_times[i], m_lateness[i]);
        }
        return result;
    }

private:
    void tick() {
        const qint64 nowNs = m_clock.nsecsElapsed();
        const double sinceLastMs = double(nowNs - m_last) / 1e6;
        m_last = nowNs;
        m_lateness.push_back(std::max(0.0, sinceLastMs - double(m_interval.count())));
        m_times.push_back(double(nowNs) / 1e6);
    }

    std::chrono::milliseconds m_interval;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_lateness;
    std::vector<double> m_times;
};
