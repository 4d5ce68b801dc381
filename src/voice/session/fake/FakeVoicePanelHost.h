#pragma once

#include "VoicePanelHost.h"

// A voice panel without a window: records what the controller did with it.
class FakeVoicePanelHost : public VoicePanelHost {
public:
    bool exists() const override { return m_exists; }
    void create(const QRectF& frame, std::function<void()> onEscape) override;
    void destroy() override;
    void showInFront() override;
    bool isVisible() const override { return m_exists && m_visible; }
    QRectF frame() const override { return m_frame; }
    void setFrame(const QRectF& frame, bool animate) override;
    std::optional<QRectF> panelScreenArea() const override;
    std::optional<QRectF> mainScreenArea() const override { return screen; }

    // Presses Escape in the panel.
    void pressEscape();

    // The primary screen's usable area; none: no screen.
    std::optional<QRectF> screen = QRectF(0, 25, 1920, 1055);
    int creations = 0;
    int destructions = 0;
    int showCount = 0;
    bool lastSetFrameAnimated = false;

private:
    bool m_exists = false;
    bool m_visible = false;
    QRectF m_frame;
    std::function<void()> m_onEscape;
};
