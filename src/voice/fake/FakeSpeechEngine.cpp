/*
 * Replaces speech recognition in tests: the loader hands out engines that note their input and
 * answer with preset segments. Test hooks run outside the mutexes, so a hook can hold a job while
 * another thread reads the results.
 */
#include "FakeSpeechEngine.h"

#include <CancellationToken.h>
#include <VoiceError.h>

QStringList FakeSpeechEngine::transcribe(const std::vector<float>& samples,
                                         const SpeechDecodingOptions& options,
                                         const CancellationToken& cancel) {
    // The hook is copied under the lock and called after it is released. The mutex is not
    // recursive, so a hook calling setSegments() or lastSamples() would otherwise deadlock.
    std::function<void()> during;
    {
        const std::lock_guard lock(m_mutex);
        m_lastSamples = samples;
        m_lastOptions = options;
        during = m_during;
    }
    ++m_transcriptions;
    if (during) during();
    // Read after the hook, so a cancellation fired while the job was held is seen. A hook that
    // throws leaves the earlier value.
    m_lastJobCancelled = cancel.isCancelled();
    const std::lock_guard lock(m_mutex);
    return m_segments;
}

std::vector<float> FakeSpeechEngine::lastSamples() const {
    const std::lock_guard lock(m_mutex);
    return m_lastSamples;
}

SpeechDecodingOptions FakeSpeechEngine::lastOptions() const {
    const std::lock_guard lock(m_mutex);
    return m_lastOptions;
}

void FakeSpeechEngine::setSegments(QStringList segments) {
    const std::lock_guard lock(m_mutex);
    m_segments = std::move(segments);
}

void FakeSpeechEngine::setDuringTranscription(std::function<void()> action) {
    const std::lock_guard lock(m_mutex);
    m_during = std::move(action);
}

std::shared_ptr<SpeechEngine> FakeSpeechEngineLoader::load(const QString& modelFile) {
    if (m_during) m_during();
    ++m_loads;
    const std::lock_guard lock(m_mutex);
    m_loadedFiles.append(modelFile);
    // A refused file has already been counted and listed, and m_last keeps the previous engine. An
    // empty m_unusable refuses nothing.
    if (!m_unusable.isEmpty() && modelFile == m_unusable) {
        throw VoiceError(VoiceError::Case::modelUnusable);
    }
    m_last = std::make_shared<FakeSpeechEngine>(modelFile, m_segments);
    return m_last;
}

QStringList FakeSpeechEngineLoader::loadedFiles() const {
    const std::lock_guard lock(m_mutex);
    return m_loadedFiles;
}

std::shared_ptr<FakeSpeechEngine> FakeSpeechEngineLoader::lastEngine() const {
    const std::lock_guard lock(m_mutex);
    return m_last;
}
