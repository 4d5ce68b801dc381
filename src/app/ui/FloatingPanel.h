#pragma once

#include "WindowPanel.h"

#include <functional>

// The window of the floating history panel.
//
// Escape calls onEscape when set, else onCancel when set, else nothing. Losing the keyboard
// focus calls onCancel when shouldCloseOnResign answers true (it does until the owner sets its
// own rule).
class FloatingPanel : public WindowPanel {
    Q_OBJECT

public:
    explicit FloatingPanel(QWindow* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void()> onEscape;
    // Always set; an empty function counts as answering false.
    std::function<bool()> shouldCloseOnResign = [] { return true; };

    void cancelOperation() override;
    void resignKey() override;
};
