#pragma once

#include <QProcessEnvironment>
#include <QString>

// The Qt platform the tray program starts on. The program speaks X11 only (see DisplaySession):
// where an X display is named (DISPLAY), it runs on "xcb" also where Qt would choose Wayland,
// in a Wayland session with Qt's Wayland plugin installed, or where QT_QPA_PLATFORM names a
// Wayland platform first ("wayland", "wayland-egl", "wayland;xcb"), as many users of Wayland
// desktops set it for all their programs. The choice reaches Qt through its "-platform"
// argument, never through the environment, so the programs Tavrin opens keep the variable.
// Any other value ("xcb", "offscreen", "minimal", "xcb;wayland", ...) is followed as it stands.
//
// A plain value, read once at start from the program's environment.
class QtPlatformChoice {
public:
    static QtPlatformChoice fromEnvironment(const QProcessEnvironment& environment);

    // The platform to give Qt as its "-platform" argument; empty where Qt follows
    // QT_QPA_PLATFORM.
    QString platformArgument() const { return m_platformArgument; }

    // Neither an X display nor a platform is named: there is nothing to run on.
    bool lacksDisplay() const { return m_lacksDisplay; }

    // One "Tavrin: " line for the start, saying that a named Wayland platform is not followed;
    // empty when there is nothing to say.
    QString notice() const { return m_notice; }

private:
    QString m_platformArgument;
    bool m_lacksDisplay = false;
    QString m_notice;
};
