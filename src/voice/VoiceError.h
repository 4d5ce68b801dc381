#pragma once

#include <TavrinError.h>

// The failures of speech capture, model loading and model downloads that the transcriber
// raises itself. The description is the user's text in the interface language.
class VoiceError : public TavrinError {
public:
    enum class Case {
        // The build has local speech recognition switched off.
        featureUnavailable,
        // No model selected, the selected one not installed, or its folder gone.
        noModel,
        // No default audio input, or it cannot be opened.
        micDenied,
        // The input went away or failed while recording; what it had recorded was dropped.
        micLost,
        // Nothing recorded, or 0.4 s or less.
        tooShort,
        // The model file is damaged or is no Whisper model: its header or vocabulary is
        // outside what a Whisper model has, or the engine refused it.
        modelUnusable,
        // The model is being downloaded already.
        downloadRunning,
        // A download brought a file that matched its digest but is no Whisper model; it was
        // removed again, so the row offers the download once more.
        downloadedModelUnusable,
    };

    explicit VoiceError(Case errorCase);

    Case errorCase() const noexcept { return m_case; }

    // The German source text of a case (the key of its translation).
    static QString sourceText(Case errorCase);

private:
    Case m_case;
};
