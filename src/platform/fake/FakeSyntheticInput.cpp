#include "FakeSyntheticInput.h"

bool FakeSyntheticInput::postCommandV() {
    if (!m_trusted || m_sendingFails) {
        return false;
    }
    ++m_commandVCount;
    if (m_onCommandV) {
        m_onCommandV();
    }
    return true;
}
