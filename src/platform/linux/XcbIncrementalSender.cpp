/*
 * Sends large clipboard and primary selection contents in pieces, by the INCR protocol of X11
 * selections. As a native event filter it sees X events before Qt: a request with a large answer
 * is announced to the requestor and stored as a transfer, and each deletion of the transfer's
 * property then brings the next piece, until an empty one ends it. Events for which the filter
 * returns false go on to Qt, which answers the smaller requests. A timer drops transfers whose
 * requestor no longer asks. Transfers are kept by window and property, so one window may have
 * several under way.
 */
#include "XcbIncrementalSender.h"

#include "XcbApplicationConnection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>

namespace {

// Tells the requestor that `property` now holds the answer. Time, selection and target repeat
// those of the request, by which the requestor recognises its answer.
void notifyRequestor(xcb_connection_t* connection, const xcb_selection_request_event_t& request,
                     xcb_atom_t property) {
    // xcb_send_event takes the full 32 bytes of an event.
    char buffer[32] = {};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(buffer);
    notify->response_type = XCB_SELECTION_NOTIFY;
    notify->time = request.time;
    notify->requestor = request.requestor;
    notify->selection = request.selection;
    notify->target = request.target;
    notify->property = property;
    // With an empty event mask the server sends the event to the client that created the window.
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
}

}  // namespace

XcbIncrementalSender::XcbIncrementalSender(QClipboard* clipboard) : m_clipboard(clipboard) {
    m_connection = xcbApplicationConnection();
    if (m_connection == nullptr) {
        return;
    }
    m_atoms = XcbAtoms(m_connection);
    m_clipboardAtom = m_atoms.intern("CLIPBOARD");
    m_incrAtom = m_atoms.intern("INCR");
    if (m_clipboardAtom == XCB_ATOM_NONE || m_incrAtom == XCB_ATOM_NONE) {
        // Null marks the sender as inactive, which the filter and the destructor test. The
        // connection is the application's, so it is not closed here.
        m_connection = nullptr;
        return;
    }
    m_stallCheck.setInterval(std::chrono::milliseconds(500));
    QObject::connect(&m_stallCheck, &QTimer::timeout, &m_stallCheck,
                     [this] { dropStalledTransfers(); });
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbIncrementalSender::~XcbIncrementalSender() {
    if (m_connection != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

// The bytes for a target, or nothing where the request is to be left to Qt. UTF8_STRING gets the
// text as stored, STRING and TEXT get Latin-1: an "é" of two bytes, C3 A9, becomes the single E9.
std::optional<QByteArray> XcbIncrementalSender::answerFor(const QMimeData& content,
                                                          const QByteArray& target) {
    const QString plain = QStringLiteral("text/plain");
    if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT") {
        if (!content.hasFormat(plain)) {
            return std::nullopt;
        }
        const QByteArray utf8 = content.data(plain);
        return target == "UTF8_STRING" ? utf8 : QString::fromUtf8(utf8).toLatin1();
    }
    // These ask for services of the selection protocol, not for a format of the content.
    if (target == "TARGETS" || target == "MULTIPLE" || target == "TIMESTAMP" ||
        target == "SAVE_TARGETS") {
        return std::nullopt;
    }
    const QString format = QString::fromLatin1(target);
    if (!content.formats().contains(format)) {
        return std::nullopt;
    }
    return content.data(format);
}

// Returns true when the request is taken over. Each false comes before anything is sent to the
// requestor, so Qt can still give the whole answer.
bool XcbIncrementalSender::startTransfer(const void* message) {
    const auto& request = *static_cast<const xcb_selection_request_event_t*>(message);
    QClipboard::Mode mode;
    if (request.selection == m_clipboardAtom) {
        mode = QClipboard::Clipboard;
    } else if (request.selection == XCB_ATOM_PRIMARY) {
        mode = QClipboard::Selection;
    } else {
        return false;
    }
    // A request without a property comes from a client older than INCR; Motif programs ask
    // into CLIP_TEMPORARY and do not take INCR.
    if (request.property == XCB_ATOM_NONE || m_atoms.name(request.property) == "CLIP_TEMPORARY") {
        return false;
    }
    const bool owned = mode == QClipboard::Clipboard ? m_clipboard->ownsClipboard()
                                                     : m_clipboard->ownsSelection();
    const QMimeData* content = owned ? m_clipboard->mimeData(mode) : nullptr;
    if (content == nullptr) {
        return false;
    }
    const QByteArray target = m_atoms.name(request.target);
    if (target.isEmpty()) {
        return false;
    }
    std::optional<QByteArray> bytes = answerFor(*content, target);
    // What fits into one piece needs no transfer.
    if (!bytes || bytes->size() <= kPieceBytes) {
        return false;
    }

    // The requestor deletes the property to ask for each next piece.
    const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Has to come before the notification: the requestor may delete the property at once, and that
    // deletion would go unseen.
    xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &events);
    // INCR announces a lower bound of the size, so content beyond 32 bits can be given as
    // 0xFFFFFFFF.
    const quint32 size = quint32(std::min<qsizetype>(bytes->size(), 0xFFFFFFFF));
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                        m_incrAtom, 32, 1, &size);
    notifyRequestor(m_connection, request, request.property);
    xcb_flush(m_connection);

    Transfer transfer;
    transfer.requestor = request.requestor;
    transfer.property = request.property;
    transfer.type = request.target;
    // The transfer holds its own bytes, so a clipboard change midway does not mix two contents.
    transfer.bytes = std::move(*bytes);
    transfer.lastPiece = std::chrono::steady_clock::now();
    m_transfers.insert(keyOf(request.requestor, request.property), std::move(transfer));
    if (!m_stallCheck.isActive()) {
        m_stallCheck.start();
    }
    return true;
}

// Called for each deleted property; one without a transfer gives false. The first deletion is that
// of the INCR announcement and brings the first piece. Content of two and a half pieces thus takes
// four calls: two full pieces, the half and the empty one.
bool XcbIncrementalSender::sendNextPiece(quint32 window, quint32 property) {
    const auto found = m_transfers.find(keyOf(window, property));
    if (found == m_transfers.end()) {
        return false;
    }
    Transfer& transfer = *found;
    const qsizetype piece = std::min<qsizetype>(kPieceBytes, transfer.bytes.size() - transfer.sent);
    // The last piece is empty: it tells the requestor that all has come.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, transfer.type, 8,
                        quint32(piece), transfer.bytes.constData() + transfer.sent);
    transfer.sent += piece;
    transfer.lastPiece = std::chrono::steady_clock::now();
    if (piece == 0) {
        // `transfer` refers into the table and must not be used after this.
        m_transfers.erase(found);
        // The event mask belongs to the window, not to the property: cleared too early, it would
        // cut off another transfer to the same window.
        const bool windowStillServed =
            std::any_of(m_transfers.cbegin(), m_transfers.cend(),
                        [window](const Transfer& other) { return other.requestor == window; });
        if (!windowStillServed) {
            const quint32 none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &none);
        }
        if (m_transfers.isEmpty()) {
            m_stallCheck.stop();
        }
    }
    xcb_flush(m_connection);
    return true;
}

// A requestor that ended or gave up deletes nothing more, and its bytes would stay in memory. As
// the check runs every 500 ms, a transfer goes up to about half a second after kStallTimeout has
// passed.
void XcbIncrementalSender::dropStalledTransfers() {
    const auto now = std::chrono::steady_clock::now();
    m_transfers.removeIf([now](const QHash<quint64, Transfer>::iterator it) {
        return now - it->lastPiece > kStallTimeout;
    });
    if (m_transfers.isEmpty()) {
        m_stallCheck.stop();
    }
}

bool XcbIncrementalSender::nativeEventFilter(const QByteArray& eventType, void* message,
                                             qintptr* /*result*/) {
    if (m_connection == nullptr || eventType != QByteArrayLiteral("xcb_generic_event_t")) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_SELECTION_REQUEST:
        return startTransfer(message);
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        // Writing a piece raises a property event too, with the state for a new value. Without the
        // test for deletion, each piece would set off the next before the requestor had read it.
        return notify->state == XCB_PROPERTY_DELETE && sendNextPiece(notify->window, notify->atom);
    }
    default:
        return false;
    }
}
