#pragma once

#include "WindowBackground.h"

// The background pixmap of an X11 window, sent on the Qt application's own xcb connection, so
// that it reaches the server before the window's next map request (same connection, same
// order) and the server paints it at the mapping, before any frame of the window's own.
//
// Takes pictures for windows of depth 24 or 32 in a 32-bit true-colour format (what Qt's
// windows use); anything else, or an application not on xcb, is refused. Main thread only.
class XcbWindowBackground : public WindowBackground {
public:
    bool setPicture(QWindow& window, const QImage& picture) override;
    void clear(QWindow& window) override;
};
