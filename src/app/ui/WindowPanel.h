#pragma once

#include "X11KeyboardFocus.h"

#include <QQuickWindow>

// The keyboard behaviour shared by the program's floating windows: they take the keyboard
// focus when shown, and turn Escape that no item in the window handled, and (for some) the
// loss of the keyboard focus, into calls their owners set. The owners create the windows,
// choose their flags, size and content, and set the callbacks; the windows know nothing of
// their content. (A desktop without the notion of a main window needs nothing for "never the
// main window": none of these windows is ever the application's main window.)
//
// Main thread only.
class WindowPanel : public QQuickWindow {
    Q_OBJECT

public:
    explicit WindowPanel(QWindow* parent = nullptr);
    ~WindowPanel() override;

    // Escape that reached the window unhandled. Never passed on.
    virtual void cancelOperation() {}
    // The window lost the keyboard focus to another window (not to one of its own popups, nor
    // to a move of the window the user started). Where the X server reports on the window, a
    // loss to no window of the program counts only once the server took the keyboard from this
    // window after giving it: a window shown and activated does not resign on Qt's late report
    // that another window of the program (or this one, before it was shown again) lost it.
    virtual void resignKey() {}

    // Hands a move of the window to the window manager, as a press on an empty part of the
    // window asks. The window manager may take the keyboard while the window moves: one loss
    // of it before the window has the keyboard or the pointer back is not the user leaving.
    // False when the window manager cannot move it.
    Q_INVOKABLE bool startMove();
    // Whether the user moved the window since the last forgetUserMove().
    bool wasMovedByUser() const { return m_movedByUser; }
    void forgetUserMove() { m_movedByUser = false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

    // A key press no item in the window accepted. Escape goes to cancelOperation(); the event
    // stays ignored for any other key.
    virtual void unhandledKeyPress(QKeyEvent* event);

private:
    X11KeyboardFocus m_serverFocus;
    bool m_moving = false;
    bool m_movedByUser = false;
};
