/*
 * Sees each native event of the application and answers some selection requests itself.
 * nativeEventFilter() picks the requests out, refuses() compares the wanted target with what
 * offeredTargets() derives from the current clipboard content, and only a refusal is sent from
 * here. Nothing is cached between requests but the atoms, so the answer follows the content at
 * that moment. A null m_connection means the filter is inactive.
 */
#include "XcbTargetRefusal.h"

#include "XcbApplicationConnection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

XcbTargetRefusal::XcbTargetRefusal(QClipboard* clipboard) : m_clipboard(clipboard) {
    m_connection = xcbApplicationConnection();
    if (m_connection == nullptr) {
        return;
    }
    m_atoms = XcbAtoms(m_connection);
    m_clipboardAtom = m_atoms.intern("CLIPBOARD");
    if (m_clipboardAtom == XCB_ATOM_NONE) {
        // Marks the object inactive, so the destructor does not remove a filter that was never
        // installed.
        m_connection = nullptr;
        return;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbTargetRefusal::~XcbTargetRefusal() {
    // The application object may be gone before this one; then there is nothing to remove the
    // filter from.
    if (m_connection != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool XcbTargetRefusal::Offered::contains(const QByteArray& target) const {
    return targets.contains(target) || (anyImage && target.startsWith("image/"));
}

// For {"text/plain"} the set is text/plain, UTF8_STRING, STRING and TEXT, so image/png is refused;
// for {"application/x-qt-image"} image/png passes through anyImage while UTF8_STRING is refused.
XcbTargetRefusal::Offered XcbTargetRefusal::offeredTargets(const QStringList& formats) {
    Offered offered;
    for (const QString& format : formats) {
        offered.targets.insert(format.toLatin1());
        if (format == QLatin1String("text/plain")) {
            offered.targets.insert(QByteArrayLiteral("UTF8_STRING"));
            offered.targets.insert(QByteArrayLiteral("STRING"));
            offered.targets.insert(QByteArrayLiteral("TEXT"));
        } else if (format == QLatin1String("text/uri-list")) {
            offered.targets.insert(QByteArrayLiteral("text/x-moz-url"));
            offered.targets.insert(QByteArrayLiteral("text/plain"));
        } else if (format == QLatin1String("application/x-qt-image")) {
            offered.anyImage = true;
        }
    }
    return offered;
}

bool XcbTargetRefusal::refuses(quint32 selection, quint32 target) {
    QClipboard::Mode mode;
    if (selection == m_clipboardAtom) {
        mode = QClipboard::Clipboard;
    } else if (selection == XCB_ATOM_PRIMARY) {
        mode = QClipboard::Selection;
    } else {
        return false;
    }
    // Ownership is asked before mimeData(), which would otherwise give the content of another
    // program.
    const bool owned = mode == QClipboard::Clipboard ? m_clipboard->ownsClipboard()
                                                     : m_clipboard->ownsSelection();
    if (!owned) {
        return false;  // Qt refuses by itself
    }
    const QMimeData* content = m_clipboard->mimeData(mode);
    if (content == nullptr) {
        return false;
    }
    const QByteArray name = m_atoms.name(target);
    static const QSet<QByteArray> kProtocolTargets = {
        QByteArrayLiteral("TARGETS"), QByteArrayLiteral("MULTIPLE"),
        QByteArrayLiteral("TIMESTAMP")};
    // A target whose name could not be found cannot be compared, so it goes to Qt like the
    // protocol's own.
    if (name.isEmpty() || kProtocolTargets.contains(name)) {
        return false;
    }
    return !offeredTargets(content->formats()).contains(name);
}

bool XcbTargetRefusal::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/) {
    if (m_connection == nullptr || eventType != QByteArrayLiteral("xcb_generic_event_t")) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only tells that the event came through SendEvent; without the mask such a
    // request would be missed.
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST) {
        return false;
    }
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    if (!refuses(request->selection, request->target)) {
        return false;
    }
    // xcb_send_event takes the full 32 bytes of an event.
    char buffer[32] = {};
    auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(buffer);
    notify->response_type = XCB_SELECTION_NOTIFY;
    // Time, selection and target are copied back unchanged, so the requestor can match the notice
    // to its request.
    notify->time = request->time;
    notify->requestor = request->requestor;
    notify->selection = request->selection;
    notify->target = request->target;
    notify->property = XCB_NONE;
    xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
    // xcb buffers its output; unflushed, the refusal could sit here while the requestor waits.
    xcb_flush(m_connection);
    // Ends the handling of the event, so Qt does not send a second answer.
    return true;
}
