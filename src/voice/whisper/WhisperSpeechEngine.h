#pragma once

#include <SpeechEngine.h>

#include <mutex>

struct whisper_context;

// A SpeechEngine over one whisper.cpp context (one loaded model). A context is not thread-safe:
// transcriptions run one at a time; a second caller waits. Each runs on a whisper.cpp state of
// its own, so the same recording always gives the same text. Made by WhisperSpeechEngineLoader.
class WhisperSpeechEngine : public SpeechEngine {
public:
    // Takes over `context`, freed when the engine goes (after any transcription under way).
    explicit WhisperSpeechEngine(whisper_context* context);
    ~WhisperSpeechEngine() override;

    WhisperSpeechEngine(const WhisperSpeechEngine&) = delete;
    WhisperSpeechEngine& operator=(const WhisperSpeechEngine&) = delete;

    // The segment texts as whisper.cpp found them, without special tokens or timestamps. Throws
    // AIError::cancelled() once `cancel` fires (checked before each step of the model's work,
    // so it stops within one step), and VoiceError::modelUnusable when whisper.cpp fails or
    // throws: nothing else leaves this call.
    QStringList transcribe(const std::vector<float>& samples, const SpeechDecodingOptions& options,
                           const CancellationToken& cancel) override;

private:
    std::mutex m_mutex;
    whisper_context* const m_context;
};
