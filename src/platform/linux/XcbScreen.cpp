/*
 * Opens an X connection for a display name, finds the root window of the chosen screen, and
 * subscribes to a selection's owner changes through that root. The connection passes to the caller
 * only on success; each failing path closes it first.
 */
#include "XcbScreen.h"

#include <xcb/xfixes.h>

#include <cstdlib>

std::optional<XcbScreen> XcbScreen::connect(const QByteArray& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect never returns null: a failed connection is an object in an error state.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The iterator only steps forward, and rem counts the screens left. With two screens, ":0.1"
    // takes one step and leaves rem at 1; with a single screen the same step brings rem to 0, so
    // the name selects nothing.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return XcbScreen{connection, screens.data->root, screenNumber};
}

std::optional<std::uint8_t> XcbScreen::watchSelectionOwner(xcb_atom_t selection) const {
    // This reply belongs to xcb's cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes == nullptr || !xfixes->present) {
        return std::nullopt;
    }
    // The version must be agreed before any other XFixes request.
    std::free(xcb_xfixes_query_version_reply(
        connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    xcb_xfixes_select_selection_input(connection, root, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The server assigns each extension its event base at run time, so the code can't be a
    // constant.
    return static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}
