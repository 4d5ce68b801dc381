#pragma once

#include "Scheduler.h"

#include <map>
#include <utility>

// A scheduler whose clock moves only when the test says so. Tasks due at the same moment run in
// the order they were scheduled; a task scheduled by a running task runs within the same
// advance() when it falls due before its end.
class ManualScheduler : public Scheduler {
public:
    TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // Moves the clock forward by `delay`, running every task that falls due on the way.
    void advance(std::chrono::milliseconds delay);
    // Runs every task, including ones they schedule, until none is left (at most 10,000, so a
    // task that reschedules itself for ever cannot hang a test).
    void runAll();

    // Time since the scheduler was made.
    std::chrono::milliseconds now() const { return m_now; }
    int pendingCount() const { return static_cast<int>(m_tasks.size()); }
    // The time the earliest waiting task falls due; now() when none waits.
    std::chrono::milliseconds nextDue() const;

private:
    bool runNextDueBy(std::chrono::milliseconds limit);

    // Keyed by (due time, id): the order in which tasks run.
    std::map<std::pair<std::chrono::milliseconds, TaskId>, std::function<void()>> m_tasks;
    std::chrono::milliseconds m_now{0};
    TaskId m_lastId = 0;
};
