/*
 * Stands in for the voice panel by keeping its state in plain members and counting calls, so a
 * test can read what the controller asked for.
 */
#include "FakeVoicePanelHost.h"

void FakeVoicePanelHost::create(const QRectF& frame, std::function<void()> onEscape) {
    m_exists = true;
    m_visible = false;
    m_frame = frame;
    m_onEscape = std::move(onEscape);
    ++creations;
}

void FakeVoicePanelHost::destroy() {
    // A repeated destroy is not counted, so destructions counts panels that really existed.
    if (!m_exists) {
        return;
    }
    m_exists = false;
    m_visible = false;
    m_onEscape = nullptr;
    ++destructions;
}

void FakeVoicePanelHost::showInFront() {
    if (m_exists) {
        m_visible = true;
        ++showCount;
    }
}

void FakeVoicePanelHost::setFrame(const QRectF& frame, bool animate) {
    m_frame = frame;
    lastSetFrameAnimated = animate;
}

std::optional<QRectF> FakeVoicePanelHost::panelScreenArea() const {
    if (!m_exists) {
        return std::nullopt;
    }
    return screen;
}

void FakeVoicePanelHost::pressEscape() {
    if (m_exists && m_onEscape) {
        // Called through a copy, because the handler may close the panel, and destroy() clears
        // m_onEscape while it is still running.
        auto handler = m_onEscape;
        handler();
    }
}
