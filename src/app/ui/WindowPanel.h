#pragma once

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
    // The window lost the keyboard focus to another window (not to one of its own popups).
    virtual void resignKey() {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // A key press no item in the window accepted. Escape goes to cancelOperation(); the event
    // stays ignored for any other key.
    virtual void unhandledKeyPress(QKeyEvent* event);
};
