#pragma once

#include <SpeechEngine.h>

#include <QByteArray>

#include <whisper.h>

class CancellationToken;

// whisper.cpp's parameters for one transcription with `options`: greedy decoding keeping the
// best of `bestOf` on a fallback, the temperature and its steps, the fallback thresholds, the
// language code or "auto" (never detection alone), no translation, no text of an earlier
// recording nor of an earlier window of the same recording, no initial prompt, nothing printed
// by whisper.cpp itself and no special tokens in the segment texts. A language code whisper.cpp
// does not know is taken as "auto". The parameters point into this object, which must outlive
// their use.
class WhisperDecodingParameters {
public:
    explicit WhisperDecodingParameters(const SpeechDecodingOptions& options);

    WhisperDecodingParameters(const WhisperDecodingParameters&) = delete;
    WhisperDecodingParameters& operator=(const WhisperDecodingParameters&) = delete;

    // The parameters with whisper.cpp's abort checks asking `cancel`, which must outlive
    // the transcription.
    whisper_full_params parameters(const CancellationToken& cancel) const;
    // Without abort checks (for tests).
    const whisper_full_params& parameters() const { return m_parameters; }

private:
    QByteArray m_language;
    QByteArray m_initialPrompt;
    whisper_full_params m_parameters;
};
