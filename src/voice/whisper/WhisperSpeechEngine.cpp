#include "WhisperSpeechEngine.h"

#include "WhisperDecodingParameters.h"

#include <AIError.h>
#include <CancellationToken.h>
#include <VoiceError.h>

#include <whisper.h>

#include <future>
#include <limits>
#include <memory>

namespace {

struct StateDeleter {
    void operator()(whisper_state* state) const { whisper_free_state(state); }
};

}  // namespace

WhisperSpeechEngine::WhisperSpeechEngine(whisper_context* context) : m_context(context) {
    prepareState();
}

WhisperSpeechEngine::~WhisperSpeechEngine() {
    const std::lock_guard lock(m_mutex);
    if (m_nextState.valid()) whisper_free_state(m_nextState.get());
    whisper_free(m_context);
}

void WhisperSpeechEngine::prepareState() {
    try {
        m_nextState = std::async(std::launch::async,
                                 [context = m_context] { return whisper_init_state(context); });
    } catch (...) {
        // No thread to be had: the next transcription makes its state itself.
        m_nextState = {};
    }
}

whisper_state* WhisperSpeechEngine::takeState() {
    if (m_nextState.valid()) {
        if (whisper_state* state = m_nextState.get()) return state;
    }
    return whisper_init_state(m_context);
}

QStringList WhisperSpeechEngine::transcribe(const std::vector<float>& samples,
                                            const SpeechDecodingOptions& options,
                                            const CancellationToken& cancel) {
    const std::lock_guard lock(m_mutex);
    if (cancel.isCancelled()) throw AIError::cancelled();
    if (samples.empty()) return {};
    if (samples.size() > std::size_t(std::numeric_limits<int>::max()))
        throw VoiceError(VoiceError::Case::modelUnusable);
    QStringList segments;
    int result = 0;
    try {
        // A state of its own for every run: whisper.cpp keeps the sampler of its fallback
        // temperatures in the state and never reseeds it, so a reused state would turn the same
        // recording into another text once a run has sampled.
        std::unique_ptr<whisper_state, StateDeleter> state(takeState());
        if (!state) throw VoiceError(VoiceError::Case::modelUnusable);
        const WhisperDecodingParameters parameters(options);
        result = whisper_full_with_state(m_context, state.get(), parameters.parameters(cancel),
                                         samples.data(), int(samples.size()));
        if (result == 0 && !cancel.isCancelled()) {
            const int count = whisper_full_n_segments_from_state(state.get());
            for (int i = 0; i < count; ++i) {
                const char* text = whisper_full_get_segment_text_from_state(state.get(), i);
                segments.append(QString::fromUtf8(text ? text : ""));
            }
        }
        // The next state is made after this run, never beside it.
        state.reset();
        prepareState();
    } catch (...) {
        if (!m_nextState.valid()) prepareState();
        // whisper.cpp is C++ inside; whatever it throws ends here.
        if (cancel.isCancelled()) throw AIError::cancelled();
        throw VoiceError(VoiceError::Case::modelUnusable);
    }
    if (cancel.isCancelled()) throw AIError::cancelled();
    if (result != 0) throw VoiceError(VoiceError::Case::modelUnusable);
    return segments;
}
