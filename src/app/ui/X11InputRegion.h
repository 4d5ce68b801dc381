#pragma once

class QWindow;

// The area of an X11 window that takes the pointer. Qt gives a window that stops being
// transparent for input an input region of the size it has at that moment, and keeps it when the
// window grows later, so that presses below or beside it go to whatever lies under the window.
// Resetting the region makes the whole window take the pointer again, at every later size. Sent
// on Qt's own xcb connection, after the requests Qt made before it. Does nothing (false) on a
// platform that is not xcb, for a window without a native window or without XFixes.
//
// Main thread only.
namespace X11InputRegion {

bool reset(QWindow& window);

}  // namespace X11InputRegion
