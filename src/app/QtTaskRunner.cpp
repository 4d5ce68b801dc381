#include "QtTaskRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

QtTaskRunner::QtTaskRunner(QThread::Priority priority) {
    m_pool.setThreadPriority(priority);
}

QtTaskRunner::~QtTaskRunner() {
    m_pool.clear();
    m_pool.waitForDone();
}

void QtTaskRunner::runInBackground(std::function<void()> task) {
    m_pool.start(std::move(task));
}

void QtTaskRunner::runOnMain(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}
