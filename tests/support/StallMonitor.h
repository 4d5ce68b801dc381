#pragma once

// Watches the thread it is made on for stalls: a precise timer ticks every `interval` and
// records how late each tick came. A tick that comes more than `interval` after the previous
// one shows the event loop was held up for the difference: busy, or waiting for a processor on
// a loaded machine. The thread's processor time between two ticks tells the two apart, and the
// time it waited for a processor (Linux's per-thread scheduler statistics, where the kernel keeps
// them) leaves what the thread itself was held by: its own work or a wait it made. Needs a
// running Qt event loop on that thread; header-only, Qt Core, POSIX clocks and /proc. The
// statistics file is opened once and read again on every tick: opened on every tick (200 times
// a second), it took half the thread's processor time while another program copied.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

class StallMonitor {
public:
    explicit StallMonitor(std::chrono::milliseconds interval = std::chrono::milliseconds(5))
        : m_interval(interval),
          m_schedstat(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(int(interval.count()));
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    ~StallMonitor() {
        if (m_schedstat >= 0) ::close(m_schedstat);
    }
    StallMonitor(const StallMonitor&) = delete;
    StallMonitor& operator=(const StallMonitor&) = delete;

    void start() {
        m_lateness.clear();
        m_times.clear();
        m_busy.clear();
        m_held.clear();
        m_clock.start();
        m_last = 0;
        m_lastBusyNs = threadTimeNs();
        m_lastQueuedNs = queuedTimeNs();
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
    // The thread's processor time between two ticks, at most, in milliseconds: the part of a
    // stall the thread itself spent working.
    double maxBusyMs() const {
        return m_busy.empty() ? 0.0 : *std::max_element(m_busy.cbegin(), m_busy.cend());
    }
    // How late a tick was, at most, less the time the thread waited for a processor meanwhile,
    // in milliseconds: how long the thread's own work or a wait of its own held the event loop.
    // Where the kernel keeps no scheduler statistics, as maxStallMs().
    double maxHeldMs() const {
        return m_held.empty() ? 0.0 : *std::max_element(m_held.cbegin(), m_held.cend());
    }
    // The processor time before the tick of stallsOverWithTimes' entry `index`.
    double busyBeforeStallMs(double thresholdMs, size_t index) const {
        return ofStall(m_busy, thresholdMs, index);
    }
    // What held the event loop before the tick of stallsOverWithTimes' entry `index`, less the
    // wait for a processor (as maxHeldMs()).
    double heldBeforeStallMs(double thresholdMs, size_t index) const {
        return ofStall(m_held, thresholdMs, index);
    }
    // (when since start(), how late) of each tick later than `thresholdMs`, in milliseconds.
    std::vector<std::pair<double, double>> stallsOverWithTimes(double thresholdMs) const {
        std::vector<std::pair<double, double>> result;
        for (size_t i = 0; i < m_lateness.size(); ++i) {
            if (m_lateness[i] > thresholdMs) result.emplace_back(m_times[i], m_lateness[i]);
        }
        return result;
    }

private:
    double ofStall(const std::vector<double>& values, double thresholdMs, size_t index) const {
        for (size_t i = 0; i < m_lateness.size(); ++i) {
            if (m_lateness[i] > thresholdMs && index-- == 0) return values[i];
        }
        return 0.0;
    }

    void tick() {
        const qint64 nowNs = m_clock.nsecsElapsed();
        const double sinceLastMs = double(nowNs - m_last) / 1e6;
        m_last = nowNs;
        m_lateness.push_back(std::max(0.0, sinceLastMs - double(m_interval.count())));
        m_times.push_back(double(nowNs) / 1e6);
        const qint64 busyNs = threadTimeNs();
        m_busy.push_back(double(busyNs - m_lastBusyNs) / 1e6);
        m_lastBusyNs = busyNs;
        const qint64 queuedNs = queuedTimeNs();
        m_held.push_back(std::max(0.0, m_lateness.back() - double(queuedNs - m_lastQueuedNs) / 1e6));
        m_lastQueuedNs = queuedNs;
    }

    static qint64 threadTimeNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    // The time the watched thread has spent runnable but waiting for a processor, in
    // nanoseconds: the second field of its schedstat. 0 where the kernel keeps none.
    qint64 queuedTimeNs() const {
        char buffer[128];
        const ssize_t size =
            m_schedstat < 0 ? -1 : ::pread(m_schedstat, buffer, sizeof buffer - 1, 0);
        if (size <= 0) {
            return 0;
        }
        const QList<QByteArray> fields =
            QByteArray(buffer, qsizetype(size)).simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }

    std::chrono::milliseconds m_interval;
    // The watched thread's /proc/thread-self/schedstat; -1 where there is none.
    int m_schedstat;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_lateness;
    std::vector<double> m_times;
    std::vector<double> m_busy;
    std::vector<double> m_held;
    qint64 m_lastBusyNs = 0;
    qint64 m_lastQueuedNs = 0;
};
