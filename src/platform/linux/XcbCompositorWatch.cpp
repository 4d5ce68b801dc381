#include "XcbCompositorWatch.h"

#include "XcbScreen.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

XcbCompositorWatch::XcbCompositorWatch(QByteArray displayName, QObject* parent)
    : CompositorWatch(parent) {
    const std::optional<XcbScreen> screen = XcbScreen::connect(displayName);
    if (!screen) {
        return;
    }
    m_connection = screen->connection;
    m_root = screen->root;

    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen->number);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<quint16>(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr) {
        return;
    }
    m_selection = atom->atom;
    std::free(atom);

    const xcb_query_extension_reply_t* xfixes =
        xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (xfixes != nullptr && xfixes->present) {
        // The version must be agreed before any other XFixes request.
        std::free(xcb_xfixes_query_version_reply(
            m_connection,
            xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION,
                                     XCB_XFIXES_MINOR_VERSION),
            nullptr));
        m_xfixesFirstEvent = xfixes->first_event;
        xcb_xfixes_select_selection_input(
            m_connection, m_root, m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                       QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this,
                         &XcbCompositorWatch::readEvents);
    }
    // Asked after selecting the events, so that no change falls between the two.
    m_compositing = readOwner();
    // The reply may have pulled events into xcb's queue, where the notifier does not see them.
    QMetaObject::invokeMethod(this, &XcbCompositorWatch::readEvents, Qt::QueuedConnection);
}

XcbCompositorWatch::~XcbCompositorWatch() {
    m_notifier.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

bool XcbCompositorWatch::readOwner() const {
    if (m_connection == nullptr || m_selection == 0) {
        return false;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    const bool owned = reply != nullptr && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void XcbCompositorWatch::readEvents() {
    if (m_connection == nullptr) {
        return;
    }
    for (;;) {
        bool ownerChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if (m_xfixesFirstEvent != 0 && (event->response_type & 0x7f) ==
                                               m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                ownerChanged = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            // The X server ended: the socket would stay readable for ever.
            if (m_notifier) {
                m_notifier->setEnabled(false);
            }
            return;
        }
        if (!ownerChanged) {
            return;
        }
        // Asked afresh rather than taken from the events: a quick stop and start leaves
        // several of them, and only the owner now counts. Events the reply pulled into xcb's
        // queue are read by the next round.
        const bool compositing = readOwner();
        if (compositing != m_compositing) {
            m_compositing = compositing;
            emit compositingChanged(compositing);
        }
    }
}
