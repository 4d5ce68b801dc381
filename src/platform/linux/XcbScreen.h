#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

// A connection to an X display and the root window of its screen, for the xcb-based parts of
// this folder (not part of the platform interfaces).
struct XcbScreen {
    xcb_connection_t* connection = nullptr;  // owned by the caller, who ends it by xcb_disconnect
    xcb_window_t root = XCB_WINDOW_NONE;
    int number = 0;  // the screen's number on its display

    // Connects to `displayName` (empty: $DISPLAY) and finds the screen the name selects
    // (":0.1" is screen 1, default 0). None when the display cannot be reached or has no such
    // screen; nothing is left open then.
    static std::optional<XcbScreen> connect(const QByteArray& displayName);

    // Asks the server to report every change of `selection`'s owner to this connection (XFixes):
    // a new owner set (possibly none), the owner's window destroyed, its client closed. Returns
    // the response type of those notices; none when the server lacks XFixes. Sent, not flushed.
    std::optional<std::uint8_t> watchSelectionOwner(xcb_atom_t selection) const;
};
