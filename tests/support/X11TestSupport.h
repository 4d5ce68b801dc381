#pragma once

// Waiting on a real display: tests against an X server (run through the with-xvfb scripts) poll
// the event loop for a result instead of sleeping a fixed time.

#include <WindowSystem.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// Runs the event loop until `done` holds or `milliseconds` pass; says whether it held.
inline bool runEventsUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

inline void runEventsFor(int milliseconds) {
    runEventsUntil([] { return false; }, milliseconds);
}

// Asks for `window` to come to the front until `windows` names it the front window, for up to
// five seconds; says whether it did. Asks again and again because a freshly mapped window may
// refuse the focus for a moment, above all without a window manager.
inline bool bringToFront(WindowSystem& windows, const WindowSystem::WindowHandle& window) {
    return runEventsUntil(
        [&] {
            if (windows.frontmostWindow() == window) {
                return true;
            }
            windows.activate(window);
            runEventsFor(20);
            return windows.frontmostWindow() == window;
        },
        5000);
}
