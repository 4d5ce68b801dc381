#pragma once

#include "WindowPanel.h"

#include <functional>

// A window of its own for an overlay card shown next to the floating panel (editing before
// paste, drafts, replies). Escape calls onEscape when set, else nothing; losing the keyboard
// focus changes nothing. The owner clears onEscape before it closes the window.
class DetachedOverlayPanel : public WindowPanel {
    Q_OBJECT

public:
    explicit DetachedOverlayPanel(QWindow* parent = nullptr);

    std::function<void()> onEscape;

    void cancelOperation() override;
};
