#pragma once

#include <QRectF>
#include <functional>
#include <optional>

// The window of the voice bar, as the session controller sees it. The desktop's host builds a
// frameless, always-on-top window on every workspace holding a new bar each time it is built;
// tests use FakeVoicePanelHost.
//
// Rectangles are in Qt's screen coordinates (top-left origin, y grows downwards).
//
// Main thread only.
class VoicePanelHost {
public:
    // The initial size of a new panel.
    static constexpr double kWidth = 640;
    static constexpr double kInitialHeight = 150;

    virtual ~VoicePanelHost();

    // Whether a panel exists (built and not destroyed since).
    virtual bool exists() const = 0;
    // Builds a panel with a new bar at `frame`; Escape in it calls `onEscape`. Replaces
    // nothing: only called while no panel exists.
    virtual void create(const QRectF& frame, std::function<void()> onEscape) = 0;
    // Hides the panel, forgets its Escape handler and releases it with its bar.
    virtual void destroy() = 0;
    // Shows the panel in front and gives it the keyboard, leaving the application in front as it
    // is (the paste later activates its target again).
    virtual void showInFront() = 0;
    virtual bool isVisible() const = 0;

    virtual QRectF frame() const = 0;
    // Moves and sizes the panel, animated when `animate`.
    virtual void setFrame(const QRectF& frame, bool animate) = 0;

    // The usable area (without panels and docks) of the screen the panel is on; none without a
    // panel or when it is on no screen.
    virtual std::optional<QRectF> panelScreenArea() const = 0;
    // The usable area of the primary screen; none without screens.
    virtual std::optional<QRectF> mainScreenArea() const = 0;
};
