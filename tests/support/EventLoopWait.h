#pragma once

// Waiting in tests for something the event loop brings about.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Runs the event loop until `condition` holds; false once `timeoutMs` passed without it.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 8000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
