/*
 * Hands a connection opened on a worker thread to the first caller that takes it, through a
 * std::future that gives its result once and is no longer valid() afterwards.
 */
#include "PendingXcbScreen.h"

#include <QtGlobal>

PendingXcbScreen::PendingXcbScreen(QByteArray displayName)
    : m_displayName(std::move(displayName)) {}

PendingXcbScreen::~PendingXcbScreen() {
    if (!m_opening.valid()) {
        return;
    }
    // get() waits for a connect that is still running, so destruction can block until that attempt
    // has ended.
    if (const std::optional<XcbScreen> unused = m_opening.get()) {
        xcb_disconnect(unused->connection);
    }
}

void PendingXcbScreen::openAhead() {
    if (m_openedAhead) {
        return;
    }
    m_openedAhead = true;
    if (m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) {
        return;
    }
    m_opening = std::async(std::launch::async,
                           [name = m_displayName] { return XcbScreen::connect(name); });
}

std::optional<XcbScreen> PendingXcbScreen::take() {
    m_openedAhead = true;  // too late for that from here on
    if (m_opening.valid()) {
        if (std::optional<XcbScreen> opened = m_opening.get()) {
            return opened;
        }
    }
    return XcbScreen::connect(m_displayName);
}
