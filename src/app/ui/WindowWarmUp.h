#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QQuickWindow;
class WindowBackground;

// Draws a Qt Quick window's first frame where nobody sees it, so that the window, once shown
// for real, comes with its content instead of an empty (black) area while its graphics
// context, shaders, glyphs and items are made, which takes seconds on a busy machine with a
// software renderer.
//
// The window is mapped without the window manager, taking neither keyboard nor pointer, with
// one pixel on a corner of a screen (no window is drawn that lies wholly off the screens), and
// hidden again once it has swapped its first frame or kTimeoutMilliseconds have passed; its
// flags are restored, the whole window takes the pointer again at any later size, and then
// `done` runs.
//
// Even a warm window needs a moment after its next mapping before its frame is there (the
// map's round trip, one synchronisation and rendering), and the display keeps nothing of a
// window while it is unmapped. With a `background`, a picture of the frame drawn unseen (or,
// when none came in time, an area in the window's colour) is what the display shows at that
// mapping, until the window's first frame after it has been swapped.
//
// Main thread only. The window is not owned, nor is the background, which must outlive the
// warm-up; a warm-up whose window is gone ends without calling `done`.
class WindowWarmUp : public QObject {
    Q_OBJECT

public:
    static constexpr int kTimeoutMilliseconds = 3000;

    explicit WindowWarmUp(QQuickWindow& window, WindowBackground* background = nullptr,
                          QObject* parent = nullptr);
    ~WindowWarmUp() override;

    // Starts the warm-up; `done` runs at once when no screen has a corner free of the others.
    // Does nothing while one is running.
    void start(std::function<void()> done);
    bool isRunning() const { return m_running; }
    // Ends a running warm-up now, as if its frame had come.
    void finish();

private:
    enum class Ending { frameDrawn, timedOut, abandoned };
    void end(Ending ending);
    // What the display is to show at the window's next mapping.
    QImage pictureAtMapping(Ending ending) const;

    QPointer<QQuickWindow> m_window;
    WindowBackground* m_background;
    std::function<void()> m_done;
    Qt::WindowFlags m_flagsBefore;
    QMetaObject::Connection m_frame;
    QMetaObject::Connection m_frameOnScreen;
    QTimer m_timeout;
    bool m_running = false;
};
