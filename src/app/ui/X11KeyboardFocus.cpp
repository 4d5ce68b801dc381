/*
 * Follows one window's keyboard focus by listening to the raw xcb events before Qt handles them.
 * The constructor hooks the filter into the application, each matching event overwrites the single
 * state, and wasTaken() reads the last one.
 */
#include "X11KeyboardFocus.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

X11KeyboardFocus::X11KeyboardFocus(const QWindow& window) : m_window(&window) {
    if (qGuiApp != nullptr && qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        qGuiApp->installNativeEventFilter(this);
        m_installed = true;
    }
}

X11KeyboardFocus::~X11KeyboardFocus() {
    // The application may already be gone when the window is destroyed late; then there is nothing
    // to unhook from.
    if (m_installed && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool X11KeyboardFocus::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Checked before winId(), which would otherwise create the native window as a side effect.
    if (eventType != "xcb_generic_event_t" || message == nullptr || !m_window ||
        m_window->handle() == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto window = xcb_window_t(m_window->winId());
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    switch (event->response_type & 0x7f) {
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window) {
            // A loss from before this mapping no longer counts.
            m_state = State::notGiven;
        }
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        // FocusIn and FocusOut share their layout. Like Qt, a change that only concerns the
        // window under the pointer (NotifyPointer) is no change of this window's focus.
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        if (focus->event == window && focus->detail != XCB_NOTIFY_DETAIL_POINTER) {
            const bool in = (event->response_type & 0x7f) == XCB_FOCUS_IN;
            m_state = in ? State::holding : State::taken;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
