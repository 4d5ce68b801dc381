#include "X11WindowSystem.h"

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
    const char* name = m_displayName.isEmpty() ? nullptr : m_displayName.constData();
    if (name == nullptr && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return false;
    }
    static constexpr char kActiveWindow[] = "_NET_ACTIVE_WINDOW";
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, std::strlen(kActiveWindow), kActiveWindow);
    XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, cookie, nullptr));
    if (!atom) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_netActiveWindowAtom = atom->atom;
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

    // 1 KiB is far more than any class name; a longer value is cut, which keeps the instance.
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         256),
        &error));
    if (error != nullptr) {
        // The window went away between the two questions: nothing is active any more.
        std::free(error);
        return std::nullopt;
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
