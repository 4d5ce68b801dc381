#include "QtTaskRunner.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int niceFor(QThread::Priority priority) {
    switch (priority) {
    case QThread::LowPriority:
        return QtTaskRunner::kLowNice;
    case QThread::LowestPriority:
        return QtTaskRunner::kLowestNice;
    default:
        return 0;  // normal and above: the caller's; Idle: Qt puts them in the idle class
    }
}

// On Linux the nice value belongs to the thread. Raised once per pool thread, never lowered
// (that would need a privilege), so a program started at a higher one keeps it.
void raiseThisThreadsNice(int nice) {
    thread_local bool raised = false;
    if (raised) return;
    raised = true;
    const id_t thread = id_t(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current < nice) ::setpriority(PRIO_PROCESS, thread, nice);
}

}  // namespace

QtTaskRunner::QtTaskRunner(QThread::Priority priority) : m_nice(niceFor(priority)) {
    m_pool.setThreadPriority(priority);
}

QtTaskRunner::~QtTaskRunner() {
    m_pool.clear();
    m_pool.waitForDone();
}

void QtTaskRunner::runInBackground(std::function<void()> task) {
    if (m_nice == 0) {
        m_pool.start(std::move(task));
        return;
    }
    m_pool.start([nice = m_nice, task = std::move(task)] {
        raiseThisThreadsNice(nice);
        task();
    });
}

void QtTaskRunner::runOnMain(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}
