#pragma once

#include <SpeechEngine.h>

#include <future>
#include <mutex>

struct whisper_context;
struct whisper_state;

// A SpeechEngine over one whisper.cpp context (one loaded model). A context is not thread-safe:
// transcriptions run one at a time; a second caller waits. Each runs on a whisper.cpp state of
// its own, so the same recording always gives the same text; the next one's state is made on a
// worker thread while the caller handles a result, so no transcription waits for its buffers
// (a tenth of a second and more for a large model). Made by WhisperSpeechEngineLoader.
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
    // The prepared state, or a fresh one when none could be prepared; null when whisper.cpp
    // cannot make one. Called with m_mutex held.
    whisper_state* takeState();
    // Starts making the next state; called with m_mutex held and no transcription running.
    void prepareState();

    std::mutex m_mutex;
    whisper_context* const m_context;
    // The next transcription's state, in the making or made.
    std::future<whisper_state*> m_nextState;
};
