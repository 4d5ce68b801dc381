#pragma once

#include <QGuiApplication>

struct xcb_connection_t;

// The X connection of this program's GUI application; none without one, or off X11.
inline xcb_connection_t* xcbApplicationConnection() {
    auto* x11 = qGuiApp != nullptr
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}
