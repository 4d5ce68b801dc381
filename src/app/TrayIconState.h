#pragma once

#include "CaptureMode.h"

#include <QtGlobal>

// Which icon the tray shows and when it bounces.
//
// The icon, decided in this order: while a paste stack runs, the stack symbol whatever the
// capture mode; otherwise the hourglass in forgetful mode, the empty clipboard when capture is
// off, and the drawn clipboard-with-tick in active mode. Each rise of the capture counter makes
// a symbol bounce once; the drawn icon of active mode never bounces. While the history cannot
// be saved, the icon carries a warning badge over whichever symbol it shows.
//
// Plain value; main thread only.
class TrayIconState {
public:
    enum class Symbol {
        drawnClipboard,  // active mode (drawMenuBarIcon)
        hourglass,       // forgetful mode
        emptyClipboard,  // capture off
        stack,           // a paste stack runs
    };

    static Symbol symbolFor(bool stackActive, CaptureMode mode);

    // Starts from the environment's current values; no bounce is due at first.
    TrayIconState(bool stackActive, CaptureMode mode, qint64 captureBump);

    Symbol symbol() const { return m_symbol; }

    // Takes the environment's values after a change. Returns true when the icon should bounce
    // now: the capture counter rose and the icon is a symbol.
    bool update(bool stackActive, CaptureMode mode, qint64 captureBump);

    // The warning badge: on while the history cannot be saved.
    bool warning() const { return m_warning; }
    void setWarning(bool warning) { m_warning = warning; }

private:
    Symbol m_symbol;
    qint64 m_captureBump;
    bool m_warning = false;
};
