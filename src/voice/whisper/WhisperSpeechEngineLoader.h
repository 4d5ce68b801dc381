#pragma once

#include <SpeechEngine.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Loads whisper.cpp models into WhisperSpeechEngines, on the CPU. A file is checked
// (WhisperModelHeader) before whisper.cpp sees it, and whatever whisper.cpp throws is caught
// here: a damaged file, one that is no Whisper model and one whisper.cpp refuses all end in
// VoiceError::modelUnusable, with the reason as a diagnostic line.
//
// whisper.cpp and ggml write their log through one process-wide callback. While a loader exists
// their warnings and errors go, line by line, to its `writeDiagnostic` (the newest loader's);
// their progress chatter is dropped. Lines may come from any thread.
class WhisperSpeechEngineLoader : public SpeechEngineLoader {
public:
    using DiagnosticWriter = std::function<void(const QString& line)>;

    // Without a writer, diagnostic lines go to stderr.
    explicit WhisperSpeechEngineLoader(DiagnosticWriter writeDiagnostic = {});
    ~WhisperSpeechEngineLoader() override;

    WhisperSpeechEngineLoader(const WhisperSpeechEngineLoader&) = delete;
    WhisperSpeechEngineLoader& operator=(const WhisperSpeechEngineLoader&) = delete;

    // Blocks for as long as whisper.cpp reads the file (seconds for a large model). Engines
    // made here may outlive the loader.
    std::shared_ptr<SpeechEngine> load(const QString& modelFile) override;

private:
    void writeDiagnostic(const QString& line) const;

    DiagnosticWriter m_writeDiagnostic;
    std::uint64_t m_logRoute = 0;
};
