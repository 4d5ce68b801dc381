/*
 * Builds the repetition from single scheduler tasks: each one schedules its successor before
 * acting, and m_pending holds the id of the task still to come, which invalidate() cancels.
 */
#include "RepeatingTimer.h"

RepeatingTimer::RepeatingTimer(Scheduler& scheduler, std::chrono::milliseconds interval,
                               std::function<void()> action)
    : m_scheduler(scheduler), m_interval(interval), m_action(std::move(action)) {
    scheduleNext();
}

RepeatingTimer::~RepeatingTimer() {
    invalidate();
}

void RepeatingTimer::invalidate() {
    if (m_pending) {
        m_scheduler.cancel(*m_pending);
        m_pending.reset();
    }
}

void RepeatingTimer::scheduleNext() {
    m_pending = m_scheduler.schedule(m_interval, [this] {
        scheduleNext();
        // The action may destroy this timer; it is not touched afterwards.
        const std::function<void()> action = m_action;
        // Called through the local copy, because m_action is destroyed along with the timer.
        action();
    });
}
