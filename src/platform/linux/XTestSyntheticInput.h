#pragma once

#include "SyntheticInput.h"

#include <QByteArray>

// Synthetic input through the XTest extension of an X11 display.
//
// Trusted means: the display can be reached and offers XTest (on Wayland without XWayland it is
// never trusted). Keys are found from their keysyms in the current keyboard mapping, so Ctrl+V
// reaches the V key of any layout that has one. Modifier keys the user still holds (Shift, Alt,
// Super of a hot key) and the keystroke does not want are released first, so the target sees
// exactly the keystroke's modifiers.
//
// Each call opens its own short-lived display connection, so a display that goes away never
// takes the program down with it. Main thread only.
class XTestSyntheticInput : public SyntheticInput {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit XTestSyntheticInput(QByteArray displayName = {});

    bool isTrusted() const override;
    bool postPasteKeystroke(PasteKeystroke keystroke) override;

private:
    QByteArray m_displayName;
};
