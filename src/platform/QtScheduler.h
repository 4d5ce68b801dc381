#pragma once

#include "Scheduler.h"

#include <map>
#include <memory>

class QTimer;

// A scheduler on Qt's event loop: one single-shot QTimer per task (precise timer type).
//
// Needs a running Qt event loop on the thread that schedules; thread-affine.
class QtScheduler : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // Tasks waiting to run.
    int pendingCount() const { return static_cast<int>(m_timers.size()); }

private:
    std::map<TaskId, std::unique_ptr<QTimer>> m_timers;
    TaskId m_lastId = 0;
};
