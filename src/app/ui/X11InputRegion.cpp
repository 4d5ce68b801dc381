#include "X11InputRegion.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

bool X11InputRegion::reset(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || window.handle() == nullptr) {
        return false;
    }
    // Qt's connection has agreed on the XFixes version already when the server has XFixes;
    // asking again only says whether it is there (answered from the connection's cache).
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes == nullptr || !xfixes->present) {
        return false;
    }
    // No region: the input shape is removed, and the window's own shape decides again.
    xcb_xfixes_set_window_shape_region(connection, xcb_window_t(window.winId()),
                                       XCB_SHAPE_SK_INPUT, 0, 0, XCB_NONE);
    xcb_flush(connection);
    return true;
}
