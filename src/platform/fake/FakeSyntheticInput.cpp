/*
 * Records before running the observer, which therefore already finds this keystroke in
 * keystrokes().
 */
#include "FakeSyntheticInput.h"

bool FakeSyntheticInput::postPasteKeystroke(PasteKeystroke keystroke) {
    if (!m_trusted || m_sendingFails) {
        return false;
    }
    m_keystrokes.append(keystroke);
    if (m_onKeystroke) {
        m_onKeystroke();
    }
    return true;
}
