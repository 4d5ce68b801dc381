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
// there is no front application. A lost connection is opened again at the next question.
// Main thread only.
class X11WindowSystem : public WindowSystem {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit X11WindowSystem(QByteArray displayName = {});
    ~X11WindowSystem() override;

    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    std::optional<Application> frontmostApplication() const override;

private:
    bool ensureConnection() const;
    void disconnect() const;

    QByteArray m_displayName;
    mutable xcb_connection_t* m_connection = nullptr;
    mutable std::uint32_t m_root = 0;
    mutable std::uint32_t m_netActiveWindowAtom = 0;
};
