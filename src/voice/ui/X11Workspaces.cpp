#include "X11Workspaces.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr quint32 kAllDesktops = 0xFFFFFFFFu;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

bool X11Workspaces::showOnAllWorkspaces(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    const auto id = xcb_window_t(window.winId());
    // Asked of the server once (a round trip): set before every map of the voice panel, on the
    // path of a key press. An atom stays valid while the server runs.
    static xcb_atom_t desktop = XCB_ATOM_NONE;
    if (desktop == XCB_ATOM_NONE) {
        desktop = atomNamed(connection, "_NET_WM_DESKTOP");
    }
    if (id == 0 || desktop == XCB_ATOM_NONE) {
        return false;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    if (window.isVisible()) {
        // A mapped window asks the window manager (EWMH: a client message to the root).
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen != nullptr) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = desktop;
            event.data.data32[0] = kAllDesktops;
            event.data.data32[1] = 1;  // a normal application
            xcb_send_event(connection, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
    }
    xcb_flush(connection);
    return true;
}
