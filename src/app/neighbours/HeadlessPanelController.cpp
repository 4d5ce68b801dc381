/*
 * Keeps the panel's visibility and paste target without a window, and passes showing and hiding on
 * to the environment while that exists.
 */
#include "HeadlessPanelController.h"

#include "AppEnvironment.h"

HeadlessPanelController::HeadlessPanelController(AppEnvironment& environment,
                                                 WindowSystem& windowSystem)
    : m_environment(&environment), m_windowSystem(windowSystem) {}

void HeadlessPanelController::showPanel() {
    m_pasteTarget = m_windowSystem.frontmostWindow();
    m_isVisible = true;
    // Signalled after the state is set, so directly connected slots already see the panel as
    // visible.
    if (m_environment) {
        m_environment->markPanelOpened();
        emit m_environment->panelDidShow();
    }
}

void HeadlessPanelController::hidePanel() {
    // Hiding empties the set of unlocked boards before panelDidHide goes out.
    if (m_environment && !m_environment->unlockedBoardIDs().isEmpty()) {
        m_environment->setUnlockedBoardIDs({});
    }
    m_isVisible = false;
    if (m_environment) {
        emit m_environment->panelDidHide();
    }
}
