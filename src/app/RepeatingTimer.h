#pragma once

#include <Scheduler.h>

#include <chrono>
#include <functional>
#include <optional>

// A timer that runs an action every `interval` through a scheduler, from construction until
// it is invalidated or destroyed. The next run is scheduled before the action runs, so an
// action that invalidates its own timer stops it for good.
//
// Thread-affine like its scheduler, which is not owned and must outlive the timer.
class RepeatingTimer {
public:
    RepeatingTimer(Scheduler& scheduler, std::chrono::milliseconds interval,
                   std::function<void()> action);
    ~RepeatingTimer();

    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Stops the timer; it never runs again.
    void invalidate();
    bool isValid() const { return m_pending.has_value(); }
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    void scheduleNext();

    Scheduler& m_scheduler;
    std::chrono::milliseconds m_interval;
    std::function<void()> m_action;
    std::optional<Scheduler::TaskId> m_pending;
};
