#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

// Reports every change of one selection's owner on an X display, as XFixes tells it: a new
// owner was set (possibly none), the owner's window was destroyed, or the owner's client closed
// its connection. Without XFixes on the server nothing is reported.
//
// Opens its own xcb connection at construction and keeps it until destruction; its events are
// read on the main event loop (a socket notifier), and the handler runs there. Needs a
// QCoreApplication. Main thread only.
class XcbSelectionOwnerWatch {
public:
    enum class Reason { ownerSet, ownerWindowDestroyed, ownerClientClosed };
    // `owner` is the window that owns the selection after the change (0: none, also when the
    // owner's window or client went). `ownedSince` is the server time of the last change of the
    // selection's owner: for ownerSet that of this change, otherwise that at which the owner that
    // went had taken the selection. Several notices may stand for one quick succession of
    // changes, each reported in the server's order; the handler may ask owner().
    using NoticeHandler = std::function<void(Reason reason, quint32 owner, quint32 ownedSince)>;

    // `displayName` in the form ":0" or ":0.1" (screen 1); empty means $DISPLAY.
    // `selectionName` gives the selection's X name for the screen number the display name
    // selects ("CLIPBOARD" whatever the screen; "_NET_WM_CM_S<n>" for screen n).
    XcbSelectionOwnerWatch(const QByteArray& displayName,
                           const std::function<QByteArray(int screenNumber)>& selectionName,
                           NoticeHandler onNotice);
    ~XcbSelectionOwnerWatch();

    XcbSelectionOwnerWatch(const XcbSelectionOwnerWatch&) = delete;
    XcbSelectionOwnerWatch& operator=(const XcbSelectionOwnerWatch&) = delete;

    // Whether the display was reached and the selection is known.
    bool isConnected() const { return m_selection != 0; }
    // Whether changes are reported (the server has XFixes).
    bool isWatching() const { return m_notifier != nullptr; }

    // The selection's owner window as the server says now (one round trip); none when the
    // selection has no owner or the display was not reached.
    std::optional<quint32> owner();

private:
    void readEvents();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_selection = 0;
    quint8 m_noticeType = 0;  // the response type of XFixes' selection notices
    NoticeHandler m_onNotice;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
