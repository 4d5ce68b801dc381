#pragma once

#include "VoiceController.h"

// The voice controller of the program without voice input: it stays idle; no session ever
// starts.
class HeadlessVoiceController : public VoiceController {
public:
    void startVoiceSession(Mode, const std::optional<QString>&,
                           const std::optional<QString>&) override {}
    void finishRecording() override {}
    void cancelVoiceSession() override {}
    bool isVoicePanelVisible() const override { return false; }
};
