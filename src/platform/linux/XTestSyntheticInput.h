#pragma once

#include "SyntheticInput.h"

#include <QByteArray>

// Synthetic input through the XTest extension of an X11 display.
//
// Trusted means: the display can be reached and offers XTest (on Wayland without XWayland it is
// never trusted). The V key is found from its keysym in the current keyboard mapping, so Ctrl+V
// reaches the V key of any layout that has one. Modifier keys the user still holds (Shift, Alt,
// Super of a hot key) are released first, so the target sees Control as the only modifier.
//
// Each call opens its own short-lived display connection, so a display that goes away never
// takes the program down with it. Main thread only.
class XTestSyntheticInput : public SyntheticInput {
public:
    // `displayName` in the form ":0"; empty means $DISPLAY.
    explicit XTestSyntheticInput(QByteArray displayName = {});

    bool isTrusted() const override;
    bool postCommandV() override;

private:
    QByteArray m_displayName;
};
