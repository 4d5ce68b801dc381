#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>

// Runs work later on the calling thread's event loop. Every delay that changes state goes through
// one, so tests can run a one-second wait in no time (fake/ManualScheduler).
//
// Tasks run on the thread that scheduled them, never inside schedule() itself, one at a time.
// A task that is still waiting when the scheduler is destroyed never runs.
class Scheduler {
public:
    // Names one scheduled task. Never 0, never reused by the same scheduler.
    using TaskId = quint64;

    virtual ~Scheduler();

    // Runs `task` once, `delay` from now (a negative delay counts as 0).
    virtual TaskId schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;

    // Drops a task that has not run yet. An unknown id, or one whose task already ran or is
    // running now, is ignored.
    virtual void cancel(TaskId id) = 0;
};
