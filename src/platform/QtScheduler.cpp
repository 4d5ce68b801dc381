#include "QtScheduler.h"

#include <QTimer>

QtScheduler::QtScheduler() = default;

QtScheduler::~QtScheduler() = default;

Scheduler::TaskId QtScheduler::schedule(std::chrono::milliseconds delay,
                                        std::function<void()> task) {
    const TaskId id = ++m_lastId;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                     [this, id, task = std::move(task)]() mutable {
                         const auto found = m_timers.find(id);
                         if (found == m_timers.end()) {
                             return;
                         }
                         // The task may schedule or cancel; the timer must not be deleted while
                         // its own signal is being delivered.
                         std::unique_ptr<QTimer> done = std::move(found->second);
                         m_timers.erase(found);
                         done.release()->deleteLater();
                         auto run = std::move(task);
                         run();
                     });
    timer->start(std::max(delay, std::chrono::milliseconds(0)));
    m_timers.emplace(id, std::move(timer));
    return id;
}

void QtScheduler::cancel(TaskId id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return;
    }
    // Not the timer whose task runs now: that one has left the map before its task started.
    m_timers.erase(found);
}
