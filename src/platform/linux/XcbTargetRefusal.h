#pragma once

#include "XcbAtoms.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

class QClipboard;
struct xcb_connection_t;

// Refuses at once every request of another X client for a target that this program's own
// CLIPBOARD or PRIMARY content does not offer: the requestor gets a SelectionNotify whose
// property is None, as the selection protocol prescribes for a conversion the owner cannot make.
//
// Qt's xcb clipboard answers such a request with a notice naming a property it never wrote.
// Programs that take an absent property for an answer still on its way (Tk) then wait for
// their own time limit (Tk: 5 s) with their window frozen, and paste whatever the clipboard
// holds after that, so an image on the clipboard made Tk's Ctrl+V paste the text put back a
// second later.
//
// Requests for a target the content offers, for the protocol's own targets (TARGETS, MULTIPLE,
// TIMESTAMP) and for a selection the program does not own are left to Qt.
//
// Watches the application's xcb connection through a native event filter, from construction to
// destruction; does nothing on another Qt platform. Main thread only.
class XcbTargetRefusal : public QAbstractNativeEventFilter {
public:
    // `clipboard` is the application's clipboard, whose content is looked at for each request;
    // not owned.
    explicit XcbTargetRefusal(QClipboard* clipboard);
    ~XcbTargetRefusal() override;

    XcbTargetRefusal(const XcbTargetRefusal&) = delete;
    XcbTargetRefusal& operator=(const XcbTargetRefusal&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The X targets under which Qt's xcb clipboard answers content of `formats` (MIME names):
    // each format's own name; for "text/plain" also UTF8_STRING, STRING and TEXT; for
    // "text/uri-list" also "text/x-moz-url" and "text/plain". An image set as a QImage
    // ("application/x-qt-image") is answered under every image format, which `anyImage` tells.
    struct Offered {
        QSet<QByteArray> targets;
        bool anyImage = false;

        bool contains(const QByteArray& target) const;
    };
    static Offered offeredTargets(const QStringList& formats);

private:
    bool refuses(quint32 selection, quint32 target);

    QClipboard* m_clipboard;
    xcb_connection_t* m_connection = nullptr;
    quint32 m_clipboardAtom = 0;
    XcbAtoms m_atoms;
};
