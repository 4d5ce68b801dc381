#pragma once

#include "TaskRunner.h"

#include <QThreadPool>

// Background work on a pool of its own, main-thread work as a queued call on the application
// object. Needs a QCoreApplication for runOnMain; a task posted after the application is gone
// never runs.
//
// Below QThread::NormalPriority (the default is LowPriority) the pool's threads run at a
// higher nice value (kLowNice, kLowestNice; IdlePriority: Linux's idle class), and so do the
// threads a task starts, which inherit it: while the main thread, the display server or the
// window manager want a core, they get it at once, and the background work goes on on the
// cores they leave. Qt alone maps these priorities to nothing on Linux.
//
// Destroying the runner waits for the background tasks that already started and drops the
// ones still waiting.
class QtTaskRunner : public TaskRunner {
public:
    static constexpr int kLowNice = 10;
    static constexpr int kLowestNice = 19;

    explicit QtTaskRunner(QThread::Priority priority = QThread::LowPriority);
    ~QtTaskRunner() override;

    QtTaskRunner(const QtTaskRunner&) = delete;
    QtTaskRunner& operator=(const QtTaskRunner&) = delete;

    void runInBackground(std::function<void()> task) override;
    void runOnMain(std::function<void()> task) override;

private:
    QThreadPool m_pool;
    int m_nice = 0;  // of the pool's threads
};
