#pragma once

#include "SyntheticInput.h"

#include <QByteArray>

#include <memory>

class PendingXcbScreen;
struct xcb_connection_t;

// Synthetic input through the XTest extension of an X11 display.
//
// Trusted means: the display can be reached and offers XTest (on Wayland without XWayland it is
// never trusted). Keys are found from their keysyms in the current keyboard mapping, so Ctrl+V
// reaches the V key of any layout that has one. Modifier keys the user still holds (Shift, Alt,
// Super of a hot key) and the keystroke does not want are released first, so the target sees
// exactly the keystroke's modifiers.
//
// The trust check keeps one xcb connection and answers from it without a round trip: whether
// the server offers XTest is fixed for the server's life, and a server that went away shows as
// the end of the connection, which a read that does not wait finds; the check connects again
// then. Its first connection may be opened ahead on a worker. A paste opens its own
// short-lived Xlib connection, as Xlib ends the program when a connection it holds is lost; so
// a display that goes away never takes the program down with it.
// Main thread only.
class XTestSyntheticInput : public SyntheticInput {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit XTestSyntheticInput(QByteArray displayName = {});
    ~XTestSyntheticInput() override;

    XTestSyntheticInput(const XTestSyntheticInput&) = delete;
    XTestSyntheticInput& operator=(const XTestSyntheticInput&) = delete;

    bool isTrusted() const override;
    bool postPasteKeystroke(PasteKeystroke keystroke) override;

    // Begins opening the trust check's connection on a worker, so that the first check (at the
    // launch) does not wait for its set-up. Nothing once a check was made.
    void openConnectionAhead();

private:
    void disconnectTrustCheck() const;

    QByteArray m_displayName;
    std::unique_ptr<PendingXcbScreen> m_pendingTrustConnection;
    mutable xcb_connection_t* m_trustConnection = nullptr;
    mutable bool m_serverHasXTest = false;
};
