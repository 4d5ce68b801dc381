#include "WhisperSpeechEngine.h"

#include "WhisperDecodingParameters.h"

#include <AIError.h>
#include <CancellationToken.h>
#include <VoiceError.h>

#include <whisper.h>

#include <limits>

WhisperSpeechEngine::WhisperSpeechEngine(whisper_context* context) : m_context(context) {}

WhisperSpeechEngine::~WhisperSpeechEngine() {
    const std::lock_guard lock(m_mutex);
    whisper_free(m_context);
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
        const WhisperDecodingParameters parameters(options);
        result = whisper_full(m_context, parameters.parameters(cancel), samples.data(),
                              int(samples.size()));
        if (result == 0 && !cancel.isCancelled()) {
            const int count = whisper_full_n_segments(m_context);
            for (int i = 0; i < count; ++i) {
                const char* text = whisper_full_get_segment_text(m_context, i);
                segments.append(QString::fromUtf8(text ? text : ""));
            }
        }
    } catch (...) {
        // whisper.cpp is C++ inside; whatever it throws ends here.
        if (cancel.isCancelled()) throw AIError::cancelled();
        throw VoiceError(VoiceError::Case::modelUnusable);
    }
    if (cancel.isCancelled()) throw AIError::cancelled();
    if (result != 0) throw VoiceError(VoiceError::Case::modelUnusable);
    return segments;
}
