#pragma once

class QImage;
class QWindow;

// What the display shows in a window's area where the window has not drawn (yet). On X11 the
// program's windows have none: a window drawn through OpenGL keeps nothing while it is unmapped,
// so from its mapping until its first frame arrives there (the map's round trip, the frame's
// synchronisation and rendering: tens of milliseconds, seconds with a software renderer on a
// busy machine) its area shows whatever was on screen before, black on a bare desktop. A
// picture of the window's own content set here beforehand lets it come on screen drawn.
//
// Main thread only.
class WindowBackground {
public:
    virtual ~WindowBackground();

    // Shows `picture` (in device pixels, from the window's top-left corner) in `window`'s area
    // from its next mapping on, until clear(). False when it cannot be done (no display that
    // takes it, a window without a native window, a null picture); the window is unchanged then.
    virtual bool setPicture(QWindow& window, const QImage& picture) = 0;
    // Back to no background, as the window was made; frees the picture. Harmless when none is
    // set.
    virtual void clear(QWindow& window) = 0;
};
