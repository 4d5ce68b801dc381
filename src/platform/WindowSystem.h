#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The desktop's windows, as far as the program needs them.
//
// Used on the main thread only.
class WindowSystem {
public:
    // An application with a window on screen. On X11 the identifier is the class part of the
    // window's WM_CLASS (e.g. "KeePassXC", "firefox"), which stands where other systems have a
    // bundle identifier.
    struct Application {
        std::optional<QString> identifier;  // none when the window carries no WM_CLASS
        std::optional<QString> name;        // the name to show; none when unknown

        bool operator==(const Application& other) const = default;
    };

    // One top-level window, remembered to be brought back to the front later (the paste
    // target). On X11 it is the window's id. A handle can outlive its window; asking about or
    // activating a window that is gone is harmless.
    struct WindowHandle {
        quint64 id = 0;

        bool operator==(const WindowHandle& other) const = default;
    };

    virtual ~WindowSystem();

    // The application whose window is active now; none when no window is active or there is no
    // display to ask.
    virtual std::optional<Application> frontmostApplication() const = 0;

    // The application `window` belongs to, whether in front or not; none when the window is
    // gone or there is no display to ask.
    virtual std::optional<Application> applicationOf(const WindowHandle& window) const = 0;

    // The top-level window that has the user's attention now: the active window when a window
    // manager names one, otherwise the top-level window holding the keyboard focus. None when
    // there is no such window or no display to ask.
    virtual std::optional<WindowHandle> frontmostWindow() const = 0;

    // Asks for `window` to be brought to the front and given the keyboard focus. Returns
    // whether the request was sent; it takes effect later (or never: the window manager may
    // refuse), so callers wait for frontmostWindow() to name the window. False when the window
    // is gone or there is no display.
    virtual bool activate(const WindowHandle& window) = 0;
};
