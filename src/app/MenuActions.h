#pragma once

#include "MenuModel.h"

#include <QPointer>
#include <functional>

class AppEnvironment;
class WindowSystem;

// Carries out the tray menu's commands on the environment. What only the windowed program can
// do (open the settings window, check for updates, quit) comes in as callbacks; an empty one
// makes its command do nothing.
//
// Main thread only. The environment is held without owning it: once it is gone, commands do
// nothing. The window system must outlive this object.
class MenuActions {
public:
    struct Callbacks {
        // Brings the program's windows forward and opens the settings window.
        std::function<void()> openSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> quit;
        // Tells the user something that went wrong (a notification).
        std::function<void(const QString& text)> showWarning{};
    };

    MenuActions(AppEnvironment& environment, WindowSystem& windowSystem, Callbacks callbacks);

    // Performs the command of `row`. `state` is the state the menu was built from: a chosen
    // clip is looked up among its recent clips.
    void perform(const MenuRow& row, const MenuState& state);

    // Pastes `clip` into the window in front now. An image clip read without its image gets
    // its full image first (when that cannot be read, it is pasted without). Only when the
    // paste sent its key: marks the paste tried and deletes the clip when the settings ask so.
    void pasteClip(const ClipItem& clip);

private:
    QPointer<AppEnvironment> m_environment;
    WindowSystem& m_windowSystem;
    Callbacks m_callbacks;
};
