#pragma once

#include <QProcessEnvironment>

// The kind of graphical session the program runs in. The program always speaks X11; in a
// Wayland session it does so through XWayland, which shows it the X11 windows only: a native
// Wayland window takes no synthetic keystroke, gets no global key grab while it has the focus,
// and is invisible as the front window, so the origin of its copies cannot be known. The
// program's own display connection looks the same in both, so the session decides.
//
// A plain value, read once at start from the environment the session gives its programs.
class DisplaySession {
public:
    enum class Kind { x11, wayland };

    // An X11 session.
    DisplaySession() = default;
    explicit DisplaySession(Kind kind) : m_kind(kind) {}

    // Wayland when WAYLAND_DISPLAY is set and not empty, or when XDG_SESSION_TYPE is "wayland"
    // (in any case); X11 otherwise, also for no session type at all.
    static DisplaySession fromEnvironment(const QProcessEnvironment& environment);

    Kind kind() const { return m_kind; }
    bool isWayland() const { return m_kind == Kind::wayland; }

    bool operator==(const DisplaySession& other) const = default;

private:
    Kind m_kind = Kind::x11;
};
