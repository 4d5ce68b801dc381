#include "X11WindowSystem.h"

#include "XcbScreen.h"

#include <QList>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// WM_CLASS holds two NUL-terminated Latin-1 strings, instance then class.
std::optional<QString> classPart(const char* bytes, int length) {
    const QByteArray value(bytes, length);
    const QList<QByteArray> parts = value.split('\0');
    QByteArray name;
    if (parts.size() >= 2 && !parts.at(1).isEmpty()) {
        name = parts.at(1);
    } else if (!parts.isEmpty()) {
        name = parts.at(0);  // a window that set only one string
    }
    if (name.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLatin1(name);
}

}  // namespace

X11WindowSystem::X11WindowSystem(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11WindowSystem::~X11WindowSystem() {
    disconnect();
}

void X11WindowSystem::disconnect() const {
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
}

bool X11WindowSystem::ensureConnection() const {
    if (m_connection != nullptr && xcb_connection_has_error(m_connection) == 0) {
        return true;
    }
    disconnect();
    if (m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    const std::optional<XcbScreen> screen = XcbScreen::connect(m_displayName);
    if (!screen) {
        return false;
    }
    xcb_connection_t* connection = screen->connection;
    static constexpr char kActiveWindow[] = "_NET_ACTIVE_WINDOW";
    static constexpr char kSupportingWmCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::strlen(kActiveWindow), kActiveWindow);
    const xcb_intern_atom_cookie_t checkCookie =
        xcb_intern_atom(connection, 0, std::strlen(kSupportingWmCheck), kSupportingWmCheck);
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, cookie, nullptr));
    XcbReply<xcb_intern_atom_reply_t> checkAtom(
        xcb_intern_atom_reply(connection, checkCookie, nullptr));
    if (!atom || !checkAtom) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screen->root;
    m_netActiveWindowAtom = atom->atom;
    m_netSupportingWmCheckAtom = checkAtom->atom;
    return true;
}

namespace {

// A WINDOW-typed property of `window` holding one window; 0 when absent or unreadable.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, XCB_ATOM_WINDOW, 0, 1), &error));
    if (error != nullptr) {
        std::free(error);
        return XCB_WINDOW_NONE;
    }
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return XCB_WINDOW_NONE;
    }
    xcb_window_t value = XCB_WINDOW_NONE;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

}  // namespace

std::uint32_t X11WindowSystem::activeWindow() const {
    return windowProperty(m_connection, m_root, m_netActiveWindowAtom);
}

bool X11WindowSystem::windowManagerRuns() const {
    const xcb_window_t check = windowProperty(m_connection, m_root, m_netSupportingWmCheckAtom);
    // A stale property left by a window manager that exited names a window that is gone or no
    // longer names itself.
    return check != XCB_WINDOW_NONE &&
           windowProperty(m_connection, check, m_netSupportingWmCheckAtom) == check;
}

std::uint32_t X11WindowSystem::topLevelOf(std::uint32_t window) const {
    // Window trees are shallow; the bound only guards against a tree changing under our feet.
    for (int depth = 0; depth < 64; ++depth) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(
            m_connection, xcb_query_tree(m_connection, window), &error));
        if (error != nullptr || !tree) {
            std::free(error);
            return XCB_WINDOW_NONE;
        }
        if (tree->parent == m_root) {
            return window;
        }
        if (tree->parent == XCB_WINDOW_NONE) {
            return XCB_WINDOW_NONE;  // `window` was the root itself
        }
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

std::optional<WindowSystem::WindowHandle> X11WindowSystem::frontmostWindow() const {
    if (!ensureConnection()) {
        return std::nullopt;
    }
    xcb_window_t window = XCB_WINDOW_NONE;
    if (windowManagerRuns()) {
        window = activeWindow();
    } else {
        XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(
            m_connection, xcb_get_input_focus(m_connection), nullptr));
        // None and PointerRoot (1) name no window.
        if (focus && focus->focus != XCB_WINDOW_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
            focus->focus != m_root) {
            window = topLevelOf(focus->focus);
        }
    }
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return WindowHandle{window};
}

bool X11WindowSystem::activate(const WindowHandle& target) {
    if (!ensureConnection() || target.id == 0 || target.id > 0xFFFFFFFFu) {
        return false;
    }
    const auto window = static_cast<xcb_window_t>(target.id);
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), &error));
    if (error != nullptr || !attributes) {
        std::free(error);
        return false;  // the window is gone
    }

    if (windowManagerRuns()) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_netActiveWindowAtom;
        event.data.data32[0] = 2;  // source: a pager, acting for the user
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
        return true;
    }

    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return false;  // focus can only go to a viewable window
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_generic_error_t* focusError = xcb_request_check(
        m_connection, xcb_set_input_focus_checked(m_connection, XCB_INPUT_FOCUS_PARENT, window,
                                                  XCB_CURRENT_TIME));
    if (focusError != nullptr) {
        std::free(focusError);
        return false;
    }
    return true;
}

std::optional<WindowSystem::Application> X11WindowSystem::frontmostApplication() const {
    if (!ensureConnection()) {
        return std::nullopt;
    }
    XcbReply<xcb_get_property_reply_t> active(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, m_root, m_netActiveWindowAtom, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) < 4) {
        return std::nullopt;
    }
    xcb_window_t window = 0;
    std::memcpy(&window, xcb_get_property_value(active.get()), sizeof window);
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // None also when the window went away between the two questions: nothing is active then.
    return applicationOfWindow(window);
}

std::optional<WindowSystem::Application> X11WindowSystem::applicationOf(
    const WindowHandle& window) const {
    if (!ensureConnection() || window.id == 0 || window.id > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return applicationOfWindow(static_cast<xcb_window_t>(window.id));
}

std::optional<WindowSystem::Application> X11WindowSystem::applicationOfWindow(
    std::uint32_t window) const {
    // 1 KiB is far more than any class name; a longer value is cut, which keeps the instance.
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         256),
        &error));
    if (error != nullptr) {
        std::free(error);
        return std::nullopt;  // the window is gone
    }
    Application application;
    if (wmClass && wmClass->format == 8) {
        application.identifier =
            classPart(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                      xcb_get_property_value_length(wmClass.get()));
        application.name = application.identifier;
    }
    return application;
}
