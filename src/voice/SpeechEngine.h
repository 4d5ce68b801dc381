#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CancellationToken;

// How a recording is decoded. One fixed set of values (decodingOptions); only the language
// varies.
struct SpeechDecodingOptions {
    // A language code ("de") or "auto": the engine finds the language and transcribes in it.
    QString language;
    // Only finding the language (and no text) would be true here; always false.
    bool detectLanguageOnly = false;
    bool translate = false;
    // Greedy decoding, keeping the best of this many candidates on a fallback.
    int bestOf = 5;
    float temperature = 0.0f;
    float temperatureIncrement = 0.2f;
    // Each recording stands alone: no text of an earlier one, no initial prompt.
    bool carryContext = false;
    QString initialPrompt;
    bool suppressBlank = false;
    bool suppressNonSpeechTokens = false;
    float entropyThreshold = 2.4f;
    float logProbabilityThreshold = -1.0f;
    float noSpeechThreshold = 0.6f;
    // Text only: no special tokens, no timestamps.
    bool specialTokens = false;
    bool timestamps = false;
    int threads = 1;

    friend bool operator==(const SpeechDecodingOptions&, const SpeechDecodingOptions&) = default;

    // The options of every transcription: the language code, or "auto" for none; threads
    // min(4, cores).
    static SpeechDecodingOptions forLanguage(const std::optional<QString>& languageCode);
};

// A loaded Whisper model that turns 16 kHz mono float samples into text. Not thread-safe: one
// job at a time, on the transcriber's speech queue.
class SpeechEngine {
public:
    virtual ~SpeechEngine();

    // The texts of the recognised segments, in order. Blocks. Stops early, throwing the
    // engine's cancellation, when `cancel` fires. Throws a TavrinError on failure.
    virtual QStringList transcribe(const std::vector<float>& samples,
                                   const SpeechDecodingOptions& options,
                                   const CancellationToken& cancel) = 0;
};

// Makes engines from model files.
class SpeechEngineLoader {
public:
    virtual ~SpeechEngineLoader();

    // Loads the model file. Blocks (seconds for a large model); runs on the speech queue.
    // Throws VoiceError::modelUnusable for a damaged file or one that is no Whisper model, and
    // never lets the engine abort the program.
    virtual std::shared_ptr<SpeechEngine> load(const QString& modelFile) = 0;
};

// The transcript of a recording: segment texts joined with one space, trimmed at both ends,
// white space inside kept. Special tokens ("<|de|>") and timestamps ("[00:00.000 --> …]") are
// taken out, so they never reach a paste.
QString joinedTranscript(const QStringList& segments);
