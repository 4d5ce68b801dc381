/*
 * Plays stored samples into a handler under the test's control. An input is set first, start()
 * installs the handlers and rewinds, and play() then advances a frame position until the input
 * ends or the handler is gone.
 */
#include "FakeAudioSource.h"

#include <algorithm>
#include <climits>
#include <utility>

bool FakeAudioSource::loadWav(const QString& path) {
    std::optional<WavFile> wav = WavFile::read(path);
    if (!wav) return false;
    setInput({wav->sampleRate, wav->channelCount}, std::move(wav->samples));
    return true;
}

void FakeAudioSource::setInput(Format format, std::vector<float> samples) {
    m_format = format;
    m_samples = std::move(samples);
}

void FakeAudioSource::start(qsizetype framesPerBuffer, BufferHandler handler,
                            FailureHandler failed) {
    // All checks come before any change, so a start that throws is not counted and leaves the
    // handlers as they were.
    if (m_running) throw Error(QStringLiteral("already running"));
    if (m_format.sampleRate <= 0) throw Error(QStringLiteral("no input"));
    if (m_startFailure) throw Error(*m_startFailure);
    ++m_startCount;
    m_framesPerBuffer = framesPerBuffer;
    m_handler = std::move(handler);
    m_failed = std::move(failed);
    m_running = true;
    m_position = 0;
}

void FakeAudioSource::stop() {
    m_handler = nullptr;
    m_failed = nullptr;
    m_running = false;
}

void FakeAudioSource::fail(const QString& cause) {
    if (!m_handler) return;
    // m_running stays true, so start() throws until stop() has been called.
    m_handler = nullptr;
    // Moved out before the call, so that a callback calling stop() does not destroy the function
    // being run.
    const FailureHandler failed = std::exchange(m_failed, nullptr);
    if (failed) failed(cause);
}

int FakeAudioSource::play(int buffers) {
    int handed = 0;
    const qsizetype channels = std::max(1, m_format.channelCount);
    const qsizetype total = qsizetype(m_samples.size()) / channels;
    while (handed < buffers && m_handler && m_position < total) {
        // Ten stereo samples are 5 frames; with 2 frames per buffer they go out as 2, 2 and 1.
        const qsizetype frames = std::min(m_framesPerBuffer, total - m_position);
        m_handler(m_samples.data() + m_position * channels, frames);
        m_position += frames;
        ++handed;
    }
    return handed;
}

int FakeAudioSource::playAll() {
    return play(INT_MAX);
}

void FakeAudioSource::playSilence(qsizetype frames) {
    if (!m_handler) return;
    // The read position does not move, so play() later resumes where it was.
    const std::vector<float> silence(std::size_t(frames * std::max(1, m_format.channelCount)),
                                     0.0f);
    m_handler(silence.data(), frames);
}
