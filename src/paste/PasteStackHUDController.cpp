/*
 * Holds at most one heads-up window, made by the injected factory; m_panel being set means a
 * window exists, which makes repeated show() calls harmless.
 */
#include "PasteStackHUDController.h"

PasteStackHUDController::PasteStackHUDController(WindowFactory makeWindow)
    : m_makeWindow(std::move(makeWindow)) {}

PasteStackHUDController::~PasteStackHUDController() {
    hide();
}

void PasteStackHUDController::show() {
    if (m_panel || !m_makeWindow) {
        return;
    }
    m_panel = m_makeWindow();
    if (m_panel) {
        m_panel->show();
    }
}

void PasteStackHUDController::hide() {
    if (m_panel) {
        m_panel->hide();
    }
    m_panel.reset();
}
