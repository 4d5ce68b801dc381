#pragma once

#include "CompositorWatch.h"

#include <QByteArray>
#include <memory>

class XcbSelectionOwnerWatch;

// Follows the compositing manager of an X11 screen: by convention it owns the selection
// _NET_WM_CM_S<screen number> while it runs. XFixes reports every change of that selection's
// owner (set, owner window destroyed, owner client gone), so a compositor starting or stopping
// later is seen without polling. A server without XFixes is asked once, at construction.
//
// Opens its own xcb connection at construction and keeps it until destruction; its events are
// read on the main event loop (a socket notifier). Needs a QCoreApplication. Main thread only.
class XcbCompositorWatch : public CompositorWatch {
    Q_OBJECT

public:
    // `displayName` in the form ":0" or ":0.1" (screen 1); empty means $DISPLAY.
    explicit XcbCompositorWatch(QByteArray displayName = {}, QObject* parent = nullptr);
    ~XcbCompositorWatch() override;

    bool isCompositing() const override { return m_compositing; }

private:
    std::unique_ptr<XcbSelectionOwnerWatch> m_owner;
    bool m_compositing = false;
};
