#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QQuickWindow;

// Draws a Qt Quick window's first frame where nobody sees it, so that the window, once shown
// for real, comes with its content instead of an empty (black) area while its graphics
// context, shaders, glyphs and items are made, which takes seconds on a busy machine with a
// software renderer.
//
// The window is mapped without the window manager, taking neither keyboard nor pointer, with
// one pixel on a corner of a screen (no window is drawn that lies wholly off the screens), and
// hidden again once it has swapped its first frame or kTimeoutMilliseconds have passed; its
// flags are restored, and then `done` runs.
//
// Main thread only. The window is not owned; a warm-up whose window is gone ends without
// calling `done`.
class WindowWarmUp : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMilliseconds = 3000;

    explicit WindowWarmUp(QQuickWindow& window, QObject* parent = nullptr);
    ~WindowWarmUp() override;

    // Starts the warm-up; `done` runs at once when no screen has a corner free of the others.
    // Does nothing while one is running.
    void start(std::function<void()> done);
    bool isRunning() const { return m_running; }
    // Ends a running warm-up now, as if its frame had come.
    void finish();

private:
    QPointer<QQuickWindow> m_window;
    std::function<void()> m_done;
    Qt::WindowFlags m_flagsBefore;
    QMetaObject::Connection m_frame;
    QTimer m_timeout;
    bool m_running = false;
};
