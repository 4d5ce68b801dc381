/*
 * Keeps a private X connection and turns XFixes notices on it into handler calls. Construction
 * runs in steps and stops at the first failure, so the members already set record how far it came.
 * After that, readEvents() empties the event queue when the socket turns readable, and owner()
 * asks the server directly over the same connection.
 */
#include "XcbSelectionOwnerWatch.h"

#include "XcbScreen.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

XcbSelectionOwnerWatch::XcbSelectionOwnerWatch(
    const QByteArray& displayName, const std::function<QByteArray(int screenNumber)>& selectionName,
    NoticeHandler onNotice)
    : m_onNotice(std::move(onNotice)) {
    const std::optional<XcbScreen> screen = XcbScreen::connect(displayName);
    if (!screen) {
        return;
    }
    // Stored before the steps that can fail, so the destructor closes it after an early return
    // too.
    m_connection = screen->connection;

    const QByteArray name = selectionName(screen->number);
    // The 0 lets the server create a missing atom, so a selection no client has used yet can be
    // watched.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<quint16>(name.size()), name.constData()),
        nullptr);
    if (atom == nullptr) {
        return;
    }
    m_selection = atom->atom;
    std::free(atom);

    const std::optional<std::uint8_t> noticeType = screen->watchSelectionOwner(m_selection);
    // Without XFixes owner() still works, as m_selection is already set.
    if (!noticeType) {
        return;
    }
    m_noticeType = *noticeType;
    // The subscription may still sit in xcb's output buffer; the socket would stay silent until it
    // is sent.
    xcb_flush(m_connection);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection),
                                                   QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readEvents(); });
}

XcbSelectionOwnerWatch::~XcbSelectionOwnerWatch() {
    // Goes before the connection, whose descriptor it watches. Calls of readEvents() still queued
    // on it are dropped with it, so none reaches a destroyed object.
    m_notifier.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

std::optional<quint32> XcbSelectionOwnerWatch::owner() {
    if (m_connection == nullptr || m_selection == 0) {
        return std::nullopt;
    }
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
    // A failed request and a selection without an owner both give none.
    const std::optional<quint32> owner =
        reply != nullptr && reply->owner != XCB_WINDOW_NONE ? std::optional<quint32>(reply->owner)
                                                            : std::nullopt;
    std::free(reply);
    // The reply may have pulled events into xcb's queue, where the notifier does not see them.
    if (m_notifier) {
        // Queued, because the handler may call owner() from inside readEvents(), and a direct call
        // would nest the loops.
        QMetaObject::invokeMethod(m_notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
    }
    return owner;
}

void XcbSelectionOwnerWatch::readEvents() {
    if (m_connection == nullptr) {
        return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks an event sent by another client; masking it makes 0xD7 compare as
        // 0x57.
        if ((event->response_type & 0x7f) == m_noticeType) {
            const auto* notice = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            Reason reason = Reason::ownerSet;
            if (notice->subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_WINDOW_DESTROY) {
                reason = Reason::ownerWindowDestroyed;
            } else if (notice->subtype == XCB_XFIXES_SELECTION_EVENT_SELECTION_CLIENT_CLOSE) {
                reason = Reason::ownerClientClosed;
            }
            // Copied out because the event is freed before the handler runs.
            const quint32 owner = notice->owner;
            const quint32 ownedSince = notice->selection_timestamp;
            std::free(event);
            // The handler may ask owner(), which reads more events; they wait for the next
            // round.
            m_onNotice(reason, owner, ownedSince);
            continue;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection) != 0 && m_notifier) {
        // The X server ended: the socket would stay readable for ever.
        m_notifier->setEnabled(false);
    }
}
