#pragma once

#include <SpeechEngine.h>

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// A speech engine for tests: answers every recording with fixed segment texts and keeps what it
// was given.
class FakeSpeechEngine : public SpeechEngine {
public:
    explicit FakeSpeechEngine(QString modelFile, QStringList segments = {QStringLiteral("Hallo")})
        : m_modelFile(std::move(modelFile)), m_segments(std::move(segments)) {}

    QStringList transcribe(const std::vector<float>& samples,
                           const SpeechDecodingOptions& options,
                           const CancellationToken& cancel) override;

    const QString& modelFile() const { return m_modelFile; }
    // What the last transcription got.
    std::vector<float> lastSamples() const;
    SpeechDecodingOptions lastOptions() const;
    int transcriptions() const { return m_transcriptions; }
    // Whether the last job's cancellation had fired by the time it answered (after the action
    // of setDuringTranscription()).
    bool lastJobCancelled() const { return m_lastJobCancelled; }
    void setSegments(QStringList segments);
    // Runs inside transcribe() before it answers (to hold a job, or fail it by throwing).
    void setDuringTranscription(std::function<void()> action);

private:
    QString m_modelFile;
    mutable std::mutex m_mutex;
    QStringList m_segments;
    std::vector<float> m_lastSamples;
    SpeechDecodingOptions m_lastOptions;
    std::function<void()> m_during;
    std::atomic<int> m_transcriptions{0};
    std::atomic<bool> m_lastJobCancelled{false};
};

// Loads FakeSpeechEngines and counts the loads. A file named in setUnusable() is refused with
// VoiceError::modelUnusable.
class FakeSpeechEngineLoader : public SpeechEngineLoader {
public:
    std::shared_ptr<SpeechEngine> load(const QString& modelFile) override;

    int loads() const { return m_loads; }
    QStringList loadedFiles() const;
    // The engine made last.
    std::shared_ptr<FakeSpeechEngine> lastEngine() const;
    void setUnusable(const QString& modelFile) { m_unusable = modelFile; }
    // The segments of every engine made from now on.
    void setSegments(QStringList segments) { m_segments = std::move(segments); }
    // Runs inside load() first (to hold a load until the test lets it go).
    void setDuringLoad(std::function<void()> action) { m_during = std::move(action); }

private:
    mutable std::mutex m_mutex;
    std::atomic<int> m_loads{0};
    QStringList m_loadedFiles;
    std::shared_ptr<FakeSpeechEngine> m_last;
    QString m_unusable;
    QStringList m_segments{QStringLiteral("Hallo")};
    std::function<void()> m_during;
};
