#pragma once

#include "WindowSystem.h"

#include <QByteArray>
#include <cstdint>

struct xcb_connection_t;

// The window system of an X11 display, through its own xcb connection.
//
// The front application is the window named by the root window's _NET_ACTIVE_WINDOW (set by
// every EWMH window manager); its identifier and its name are the class part of its WM_CLASS.
// The window title (_NET_WM_NAME) is not used as the name: it changes with every document and
// can show what the user is working on.
//
// Without a reachable display, or without a window manager that publishes the active window,
// there is no front application.
//
// Windows: with a window manager (one that announces itself through _NET_SUPPORTING_WM_CHECK),
// the front window is _NET_ACTIVE_WINDOW and activation is the EWMH _NET_ACTIVE_WINDOW request
// (sent as a pager, i.e. on the user's behalf, so focus-stealing prevention lets it through).
// Without one, the front window is the top-level window holding the input focus, and activation
// raises the window and sets the input focus on it. A lost connection is opened again at the next question.
// Main thread only.
class X11WindowSystem : public WindowSystem {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit X11WindowSystem(QByteArray displayName = {});
    ~X11WindowSystem() override;

    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    std::optional<Application> frontmostApplication() const override;
    std::optional<Application> applicationOf(const WindowHandle& window) const override;
    std::optional<WindowHandle> frontmostWindow() const override;
    bool activate(const WindowHandle& window) override;

private:
    bool ensureConnection() const;
    void disconnect() const;
    // The window named by the root's _NET_ACTIVE_WINDOW; 0 when none.
    std::uint32_t activeWindow() const;
    // Whether an EWMH window manager runs now (its check window names itself).
    bool windowManagerRuns() const;
    // The application of `window` from its WM_CLASS; none when the window is gone.
    std::optional<Application> applicationOfWindow(std::uint32_t window) const;
    // The child of the root that holds `window`; 0 when `window` is gone.
    std::uint32_t topLevelOf(std::uint32_t window) const;

    QByteArray m_displayName;
    mutable xcb_connection_t* m_connection = nullptr;
    mutable std::uint32_t m_root = 0;
    mutable std::uint32_t m_netActiveWindowAtom = 0;
    mutable std::uint32_t m_netSupportingWmCheckAtom = 0;
};
