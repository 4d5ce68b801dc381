#pragma once

#include <QPoint>
#include <QRect>

// The heads-up window of the paste stack, as the view layer builds it: a small borderless
// window (kWidth by kHeight) that floats above other windows on every workspace, never takes
// the keyboard focus or activates the program (clicks on its buttons leave the focus in the
// application being pasted into), and shows PasteStackHUDModel.
//
// PasteStackHUDController makes one for each run of the stack and destroys it when the stack
// ends. Main thread only.
class PasteStackHUDWindow {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 64;

    virtual ~PasteStackHUDWindow();

    // Puts the window on screen at its place (placement()) without activating the program.
    // Called once per window; the window is not moved afterwards, but the user may drag it.
    virtual void show() = 0;
    // Takes the window off the screen; it is destroyed right after.
    virtual void hide() = 0;

    // Top-left corner of the window on a screen whose free area (without panels and docks) is
    // `availableGeometry`: centred horizontally, its bottom edge 8 % of the free height above
    // the bottom of the free area.
    static QPoint placement(const QRect& availableGeometry);
};
