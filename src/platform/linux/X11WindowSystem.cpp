#include "X11WindowSystem.h"

#include "PendingXcbScreen.h"
#include "XcbScreen.h"

#include <QCoreApplication>
#include <QList>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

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

// The application of a window from the answer to a question for its WM_CLASS; none when the
// question failed (the window is gone).
std::optional<WindowSystem::Application> applicationFromClass(xcb_get_property_reply_t* wmClass,
                                                              xcb_generic_error_t* error) {
    if (error != nullptr) {
        return std::nullopt;
    }
    WindowSystem::Application application;
    if (wmClass != nullptr && wmClass->format == 8) {
        application.identifier =
            classPart(static_cast<const char*>(xcb_get_property_value(wmClass)),
                      xcb_get_property_value_length(wmClass));
        application.name = application.identifier;
    }
    return application;
}

// The one window a WINDOW-typed property's value names; 0 when none.
xcb_window_t windowOf(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 32 ||
        xcb_get_property_value_length(reply) < static_cast<int>(sizeof(xcb_window_t))) {
        return XCB_WINDOW_NONE;
    }
    xcb_window_t value = XCB_WINDOW_NONE;
    std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
    return value;
}

// The answer to the property fetch `sequence`, waited for or only taken when it has arrived;
// false when it has not. The caller frees `reply` and `error`.
bool takeAnswer(xcb_connection_t* connection, unsigned int sequence, bool wait,
                xcb_get_property_reply_t** reply, xcb_generic_error_t** error) {
    if (wait) {
        *reply = xcb_get_property_reply(connection, xcb_get_property_cookie_t{sequence}, error);
        return true;
    }
    return xcb_poll_for_reply(connection, sequence, reinterpret_cast<void**>(reply), error) != 0;
}

// A round of fetches a question waits for: the active window, then its class. More rounds are
// needed only while the active window keeps changing under the question.
constexpr int kMaxFollowRounds = 8;

}  // namespace

X11WindowSystem::X11WindowSystem(QByteArray displayName)
    : m_displayName(std::move(displayName)),
      m_pendingConnection(std::make_unique<PendingXcbScreen>(m_displayName)) {}

X11WindowSystem::~X11WindowSystem() {
    disconnect();
}

void X11WindowSystem::openConnectionAhead() {
    m_pendingConnection->openAhead();
}

void X11WindowSystem::disconnect() const {
    m_notifier.reset();
    m_activeFetch.reset();
    m_classFetch.reset();
    m_frontWindow = XCB_WINDOW_NONE;
    m_frontApplication.reset();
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
    const std::optional<XcbScreen> screen = m_pendingConnection->take();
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

    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    fetchActiveWindow();
    if (QCoreApplication::instance() != nullptr &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            followFront(false);
            if (xcb_connection_has_error(m_connection) != 0) {
                m_notifier->setEnabled(false);  // the next question connects again
            }
        });
    }
    return true;
}

void X11WindowSystem::dropFetch(std::optional<unsigned int>& fetch) const {
    if (fetch) {
        xcb_discard_reply(m_connection, *fetch);
        fetch.reset();
    }
}

void X11WindowSystem::fetchProperty(std::optional<unsigned int>& fetch, std::uint32_t window,
                                    std::uint32_t property, std::uint32_t type,
                                    std::uint32_t longs) const {
    dropFetch(fetch);
    fetch = xcb_get_property(m_connection, 0, window, property, type, 0, longs).sequence;
    xcb_flush(m_connection);
}

void X11WindowSystem::fetchActiveWindow() const {
    fetchProperty(m_activeFetch, m_root, m_netActiveWindowAtom, XCB_ATOM_WINDOW, 1);
}

void X11WindowSystem::fetchFrontClass() const {
    // 1 KiB is far more than any class name; a longer value is cut, which keeps the instance.
    fetchProperty(m_classFetch, m_frontWindow, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 256);
}

void X11WindowSystem::takeActiveWindow(std::uint32_t window) const {
    if (window == m_frontWindow) {
        return;  // still followed, or still none
    }
    if (m_frontWindow != XCB_WINDOW_NONE) {
        // Only this connection's interest in the window ends; a window that is gone answers
        // with an error notice, which is passed over.
        const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection, m_frontWindow, XCB_CW_EVENT_MASK, &none);
    }
    dropFetch(m_classFetch);
    m_frontWindow = window;
    m_frontApplication.reset();
    if (window == XCB_WINDOW_NONE) {
        xcb_flush(m_connection);
        return;
    }
    // Watched before its class is fetched, so that no change falls between the two.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
    fetchFrontClass();
}

void X11WindowSystem::followFront(bool waitForFetches) const {
    for (int round = 0; round < kMaxFollowRounds; ++round) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (notice->window == m_root && notice->atom == m_netActiveWindowAtom) {
                    fetchActiveWindow();
                } else if (notice->window == m_frontWindow && notice->atom == XCB_ATOM_WM_CLASS &&
                           m_frontWindow != XCB_WINDOW_NONE) {
                    fetchFrontClass();
                }
            } else if (type == XCB_DESTROY_NOTIFY) {
                const auto* notice = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
                if (notice->window == m_frontWindow && m_frontWindow != XCB_WINDOW_NONE) {
                    // The property may go on naming it; a window that is gone is no application.
                    dropFetch(m_classFetch);
                    m_frontWindow = XCB_WINDOW_NONE;
                    m_frontApplication.reset();
                }
            }
            std::free(event);
        }

        if (m_activeFetch) {
            xcb_get_property_reply_t* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (takeAnswer(m_connection, *m_activeFetch, waitForFetches, &reply, &error)) {
                m_activeFetch.reset();
                const xcb_window_t window = error == nullptr ? windowOf(reply) : xcb_window_t{XCB_WINDOW_NONE};
                std::free(reply);
                std::free(error);
                takeActiveWindow(window);
            }
        }
        if (m_classFetch) {
            xcb_get_property_reply_t* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (takeAnswer(m_connection, *m_classFetch, waitForFetches, &reply, &error)) {
                m_classFetch.reset();
                m_frontApplication = applicationFromClass(reply, error);
                if (error != nullptr) {
                    // Gone: when its id is used again by a new window, the new one is asked
                    // about when it is named.
                    m_frontWindow = XCB_WINDOW_NONE;
                }
                std::free(reply);
                std::free(error);
            }
        }
        if (!waitForFetches || frontIsKnown() || xcb_connection_has_error(m_connection) != 0) {
            return;
        }
    }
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
    // The answers may pull notices into xcb's queue, where the notifier does not see them.
    const auto takeNotices = qScopeGuard([this] { followFront(false); });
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
    const auto takeNotices = qScopeGuard([this] { followFront(false); });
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
    followFront(true);
    if (xcb_connection_has_error(m_connection) != 0 || !frontIsKnown()) {
        return std::nullopt;
    }
    return m_frontApplication;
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
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         256),
        &error));
    const std::optional<Application> application = applicationFromClass(wmClass.get(), error);
    std::free(error);
    // The answer may have pulled notices into xcb's queue, where the notifier does not see them.
    followFront(false);
    return application;
}
