/*
 * Keeps waiting tasks in a map sorted by due time and id, and runs them from its front, setting
 * the clock to each task's due time first.
 */
#include "ManualScheduler.h"

#include <algorithm>

Scheduler::TaskId ManualScheduler::schedule(std::chrono::milliseconds delay,
                                            std::function<void()> task) {
    const TaskId id = ++m_lastId;
    // A negative delay counts as 0, so no task falls due before now.
    m_tasks.emplace(std::make_pair(m_now + std::max(delay, std::chrono::milliseconds(0)), id),
                    std::move(task));
    return id;
}

void ManualScheduler::cancel(TaskId id) {
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->first.second == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

bool ManualScheduler::runNextDueBy(std::chrono::milliseconds limit) {
    if (m_tasks.empty() || m_tasks.begin()->first.first > limit) {
        return false;
    }
    // Taken out of the map before it runs, so the task can itself schedule or cancel without
    // disturbing the entry in use.
    auto node = m_tasks.extract(m_tasks.begin());
    m_now = std::max(m_now, node.key().first);
    node.mapped()();
    return true;
}

void ManualScheduler::advance(std::chrono::milliseconds delay) {
    const std::chrono::milliseconds end = m_now + delay;
    while (runNextDueBy(end)) {
    }
    m_now = end;
}

void ManualScheduler::runAll() {
    for (int i = 0; i < 10000 && runNextDueBy(std::chrono::milliseconds::max()); ++i) {
    }
}

std::chrono::milliseconds ManualScheduler::nextDue() const {
    return m_tasks.empty() ? m_now : m_tasks.begin()->first.first;
}
