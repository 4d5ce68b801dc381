#pragma once

#include "TaskRunner.h"

#include <QThreadPool>

// Background work on a pool of its own (low priority unless told otherwise), main-thread work as a queued call on
// the application object. Needs a QCoreApplication for runOnMain; a task posted after the
// application is gone never runs.
//
// Destroying the runner waits for the background tasks that already started and drops the
// ones still waiting.
class QtTaskRunner : public TaskRunner {
public:
    explicit QtTaskRunner(QThread::Priority priority = QThread::LowPriority);
    ~QtTaskRunner() override;

    QtTaskRunner(const QtTaskRunner&) = delete;
    QtTaskRunner& operator=(const QtTaskRunner&) = delete;

    void runInBackground(std::function<void()> task) override;
    void runOnMain(std::function<void()> task) override;

private:
    QThreadPool m_pool;
};
