/*
 * Picks the tray symbol from the stack and capture mode, and finds a due bounce by comparing the
 * capture counter with the last one seen.
 */
#include "TrayIconState.h"

TrayIconState::Symbol TrayIconState::symbolFor(bool stackActive, CaptureMode mode) {
    if (stackActive) {
        return Symbol::stack;
    }
    switch (mode) {
    case CaptureMode::forgetful:
        return Symbol::hourglass;
    case CaptureMode::off:
        return Symbol::emptyClipboard;
    case CaptureMode::active:
        break;
    }
    return Symbol::drawnClipboard;
}

TrayIconState::TrayIconState(bool stackActive, CaptureMode mode, qint64 captureBump)
    : m_symbol(symbolFor(stackActive, mode)), m_captureBump(captureBump) {}

bool TrayIconState::update(bool stackActive, CaptureMode mode, qint64 captureBump) {
    m_symbol = symbolFor(stackActive, mode);
    // Compared before the new value replaces the old: after 5, a 7 gives one bounce, not two; a 3
    // gives none but becomes the next base.
    const bool rose = captureBump > m_captureBump;
    m_captureBump = captureBump;
    return rose && m_symbol != Symbol::drawnClipboard;
}
