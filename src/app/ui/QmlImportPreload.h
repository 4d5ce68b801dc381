#pragma once

#include <QUrl>

#include <memory>

class QThread;

// Loads a QML view once, on a thread of its own in an engine of its own, and throws both away.
// What stays is process-wide: the plugins of the view's imports loaded and their types
// registered. That is most of a first view's load at a start (70 ms and more, nearly all of it
// Qt Quick's and its controls'), which an engine on the main thread would otherwise do while
// the main thread waits for it; an engine made there afterwards finds it done. Nothing of the
// view is created, and a view that does not load leaves its errors to that later load.
//
// Types of the program's own that the view uses must be registered before. Needs a
// QGuiApplication, and the QML disk cache placed (the load uses it). The destructor waits for
// the load to end.
class QmlImportPreload {
public:
    explicit QmlImportPreload(const QUrl& view);
    ~QmlImportPreload();

    QmlImportPreload(const QmlImportPreload&) = delete;
    QmlImportPreload& operator=(const QmlImportPreload&) = delete;

    // Waits until the load has ended.
    void wait();

private:
    std::unique_ptr<QThread> m_thread;
};
