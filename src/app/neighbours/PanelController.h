#pragma once

// The controller of the floating panel. The composition root makes one on first use, through
// the factory it was given, and keeps it for its own lifetime.
//
// Main thread only.
class PanelController {
public:
    virtual ~PanelController();

    // Whether the panel is on screen; decides whether the panel command shows or hides it.
    virtual bool isPanelVisible() const = 0;
    // Remembers the front window as the paste target, shows the panel, marks the onboarding
    // step "didOpenPanel" and announces that the panel is shown. Never fails.
    virtual void showPanel() = 0;
    // Locks the unlocked protected boards again, takes the panel off screen and announces
    // that the panel hid (every call). Never fails.
    virtual void hidePanel() = 0;
};
