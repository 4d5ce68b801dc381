#pragma once

#include <QString>
#include <optional>

// The controller of voice sessions. The composition root makes one on first use, through the
// factory it was given, and keeps it for its own lifetime.
//
// Main thread only.
class VoiceController {
public:
    enum class Mode { command = 0, dictation = 1 };

    virtual ~VoiceController();

    // Starts recording a voice session in `mode`, acting on the given context (the
    // application shell passes none). Does nothing while a recording runs.
    virtual void startVoiceSession(Mode mode, const std::optional<QString>& contextText,
                                   const std::optional<QString>& contextLabel) = 0;
    // Ends the recording and transcribes it; does nothing unless a recording runs.
    virtual void finishRecording() = 0;
    // Ends the session without a result: stops the recording, drops a transcription or
    // generation under way and closes the voice panel.
    virtual void cancelVoiceSession() = 0;
    // Whether the voice panel is on screen.
    virtual bool isVoicePanelVisible() const = 0;
    // Whether the running session's recording ended because the microphone went away; false
    // again once the session ends or another starts.
    virtual bool wasRecordingLost() const { return false; }
};
