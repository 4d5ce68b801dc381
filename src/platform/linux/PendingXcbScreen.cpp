#include "PendingXcbScreen.h"

#include <QtGlobal>

PendingXcbScreen::PendingXcbScreen(QByteArray displayName)
    : m_displayName(std::move(displayName)) {
    if (m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    m_opening = std::async(std::launch::async,
                           [name = m_displayName] { return XcbScreen::connect(name); });
}

PendingXcbScreen::~PendingXcbScreen() {
    if (!m_opening.valid()) {
        return;
    }
    if (const std::optional<XcbScreen> unused = m_opening.get()) {
        xcb_disconnect(unused->connection);
    }
}

std::optional<XcbScreen> PendingXcbScreen::take() {
    if (m_opening.valid()) {
        if (std::optional<XcbScreen> opened = m_opening.get()) {
            return opened;
        }
    }
    return XcbScreen::connect(m_displayName);
}
