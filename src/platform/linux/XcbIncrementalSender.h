#pragma once

#include "XcbAtoms.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QTimer>

#include <chrono>
#include <optional>

class QClipboard;
class QMimeData;
struct xcb_connection_t;

// Answers another X client's request for this program's own CLIPBOARD or PRIMARY content in
// pieces of at most kPieceBytes (the selection protocol's INCR transfer) when the answer is
// larger than that.
//
// Qt's xcb clipboard writes any answer below the X server's request limit (16 MB where the server
// has BIG-REQUESTS, as every current one has) into the requestor's property in one piece. Many
// programs read a property only up to a limit of their own and drop a larger one: Tk reads at most
// 400,000 bytes and fails with "selection property too large", so the plain text of a file list
// of 100,000 files (4.5 MB) pasted nothing into a Tk window, and the restore a second later left
// the user with neither the paste nor the list on the clipboard.
//
// Takes requests for a format of the content under its own name and for the text targets of
// "text/plain" (UTF8_STRING as it stands, STRING and TEXT as Latin-1), with the bytes Qt would
// give them. Everything else (answers of at most kPieceBytes, TARGETS, MULTIPLE, the targets Qt
// derives from a file list, a selection this program does not own, a Motif program, which takes
// no INCR) is left to Qt.
//
// The bytes of a transfer are fixed when it starts: new content (the restore after a paste) does
// not cut a transfer under way. A requestor that takes no piece for kStallTimeout is given up.
//
// Watches the application's xcb connection through a native event filter, from construction to
// destruction; does nothing on another Qt platform. Main thread only.
class XcbIncrementalSender : public QAbstractNativeEventFilter {
public:
    // Well below the smallest property a reader is known to take whole (Tk: 400,000 bytes), and
    // within one request of a server without BIG-REQUESTS.
    static constexpr int kPieceBytes = 256 * 1024 - 64;
    static constexpr std::chrono::milliseconds kStallTimeout{5000};

    // `clipboard` is the application's clipboard, whose content is looked at for each request;
    // not owned.
    explicit XcbIncrementalSender(QClipboard* clipboard);
    ~XcbIncrementalSender() override;

    XcbIncrementalSender(const XcbIncrementalSender&) = delete;
    XcbIncrementalSender& operator=(const XcbIncrementalSender&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The bytes Qt's xcb clipboard answers `target` with for `content`; none for a target this
    // class leaves to Qt.
    static std::optional<QByteArray> answerFor(const QMimeData& content, const QByteArray& target);

private:
    struct Transfer {
        quint32 requestor = 0;
        quint32 property = 0;
        quint32 type = 0;
        QByteArray bytes;
        qsizetype sent = 0;
        std::chrono::steady_clock::time_point lastPiece;
    };
    static quint64 keyOf(quint32 requestor, quint32 property) {
        return (quint64(requestor) << 32) | property;
    }

    bool startTransfer(const void* request);
    bool sendNextPiece(quint32 window, quint32 property);
    void dropStalledTransfers();

    QClipboard* m_clipboard;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_clipboardAtom = 0;
    quint32 m_incrAtom = 0;
    XcbAtoms m_atoms;
    QHash<quint64, Transfer> m_transfers;
    QTimer m_stallCheck;
};
