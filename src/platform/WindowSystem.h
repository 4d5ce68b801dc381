#pragma once

#include <QString>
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

    virtual ~WindowSystem();

    // The application whose window is active now; none when no window is active or there is no
    // display to ask.
    virtual std::optional<Application> frontmostApplication() const = 0;
};
