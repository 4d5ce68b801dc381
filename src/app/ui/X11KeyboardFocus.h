#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

// What the X server last said about the keyboard focus of one window, read from the events Qt
// receives for it, in the order Qt handles them.
//
// Qt reports that the program lost the keyboard (its active window becomes none) 100 ms after
// an X FocusOut of any of its windows, unless a FocusIn came meanwhile. That report may belong
// to another window of the program, or come late, behind a window Qt activated on its own
// request (its _NET_ACTIVE_WINDOW message comes back to it) before the server gave that window
// the keyboard. Such a report is not this window's loss: wasTaken() tells the real one.
//
// Off xcb nothing is heard from a server and every report counts. Main thread only; the
// window must outlive the object.
class X11KeyboardFocus : public QAbstractNativeEventFilter {
public:
    // Listens to Qt's xcb connection from now on; `window` need not have a native window yet.
    explicit X11KeyboardFocus(const QWindow& window);
    ~X11KeyboardFocus() override;

    X11KeyboardFocus(const X11KeyboardFocus&) = delete;
    X11KeyboardFocus& operator=(const X11KeyboardFocus&) = delete;

    // Whether the server took the keyboard from the window after it last gave it: false while
    // the window holds it and from its mapping until the server first gives it. True where no
    // server reports on the window (off xcb).
    bool wasTaken() const { return m_state == State::unknown || m_state == State::taken; }

    // Notes a FocusIn, FocusOut or MapNotify of the window; passes every event on.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    enum class State { unknown, notGiven, holding, taken };

    QPointer<const QWindow> m_window;
    State m_state = State::unknown;
    bool m_installed = false;
};
