#pragma once

#include "WindowPanel.h"

#include <functional>

// The window of the voice bar. Escape calls onEscape when set, else nothing; losing the
// keyboard focus changes nothing.
class VoicePanel : public WindowPanel {
    Q_OBJECT

public:
    explicit VoicePanel(QWindow* parent = nullptr);

    std::function<void()> onEscape;

    void cancelOperation() override;
};
