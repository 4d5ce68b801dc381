#include "WhisperDecodingParameters.h"

#include <CancellationToken.h>

namespace {

bool cancelled(void* token) {
    return static_cast<const CancellationToken*>(token)->isCancelled();
}

bool encoderMayBegin(whisper_context*, whisper_state*, void* token) {
    return !cancelled(token);
}

}  // namespace

WhisperDecodingParameters::WhisperDecodingParameters(const SpeechDecodingOptions& options)
    : m_language(options.language.toUtf8()),
      m_initialPrompt(options.initialPrompt.toUtf8()),
      m_parameters(whisper_full_default_params(WHISPER_SAMPLING_GREEDY)) {
    if (m_language.isEmpty() || (m_language != "auto" && whisper_lang_id(m_language.constData()) < 0))
        m_language = QByteArrayLiteral("auto");
    whisper_full_params& p = m_parameters;
    p.n_threads = options.threads > 0 ? options.threads : 1;
    p.translate = options.translate;
    p.no_context = !options.carryContext;
    // whisper.cpp's no_context only forgets an earlier call's text: within one call it still
    // gives each 30-second window the text of the windows before it as a prompt (at the lower
    // fallback temperatures). Without a prompt budget every window of a long dictation is
    // decoded as the first one is, and no window pays for decoding that prompt. An initial
    // prompt needs the budget, and with it whisper.cpp carries the windows' text as well.
    if (!options.carryContext && m_initialPrompt.isEmpty()) p.n_max_text_ctx = 0;
    p.initial_prompt = m_initialPrompt.isEmpty() ? nullptr : m_initialPrompt.constData();
    p.prompt_tokens = nullptr;
    p.prompt_n_tokens = 0;
    p.language = m_language.constData();
    p.detect_language = options.detectLanguageOnly;
    p.suppress_blank = options.suppressBlank;
    p.suppress_nst = options.suppressNonSpeechTokens;
    p.temperature = options.temperature;
    p.temperature_inc = options.temperatureIncrement;
    p.entropy_thold = options.entropyThreshold;
    p.logprob_thold = options.logProbabilityThreshold;
    p.no_speech_thold = options.noSpeechThreshold;
    p.greedy.best_of = options.bestOf;
    // Timestamps still steer the segmentation; they and the special tokens stay out of the
    // segment texts.
    p.no_timestamps = false;
    p.print_special = options.specialTokens;
    p.print_timestamps = options.timestamps;
    p.token_timestamps = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.single_segment = false;
    p.vad = false;
}

whisper_full_params WhisperDecodingParameters::parameters(const CancellationToken& cancel) const {
    whisper_full_params p = m_parameters;
    void* token = const_cast<CancellationToken*>(&cancel);
    p.abort_callback = cancelled;
    p.abort_callback_user_data = token;
    p.encoder_begin_callback = encoderMayBegin;
    p.encoder_begin_callback_user_data = token;
    return p;
}
