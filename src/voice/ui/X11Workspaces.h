#pragma once

class QWindow;

// Puts a window on every workspace of an X11 desktop: _NET_WM_DESKTOP 0xFFFFFFFF (EWMH's "all
// desktops"), set on the window before it is mapped, where a window manager reads it, and asked
// of the window manager for a window already shown (a client message the manager handles after
// the map). Does nothing (false) on a platform that is not xcb.
//
// Main thread only.
namespace X11Workspaces {

bool showOnAllWorkspaces(QWindow& window);

}  // namespace X11Workspaces
