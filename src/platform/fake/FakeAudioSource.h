#pragma once

#include "AudioSource.h"
#include "WavFile.h"

#include <QString>

#include <optional>
#include <vector>

// An audio input for tests that plays a WAV file (or given samples) into the installed handler,
// a buffer at a time, when the test says so and on the test's thread. Without a file it has no
// input (sample rate 0).
class FakeAudioSource : public AudioSource {
public:
    FakeAudioSource() = default;

    // The input becomes the file's format and content, played from its start at each start().
    // False when the file cannot be read.
    bool loadWav(const QString& path);
    // An input of this format and these interleaved samples.
    void setInput(Format format, std::vector<float> samples = {});
    // Makes the next starts throw this text; none lets them succeed again.
    void setStartFailure(std::optional<QString> description) { m_startFailure = description; }
    // What canOpenInput() answers while an input exists.
    void setOpens(bool opens) { m_opens = opens; }

    Format inputFormat() override { return m_format; }
    bool canOpenInput() override { return m_format.sampleRate > 0 && m_opens; }
    void start(qsizetype framesPerBuffer, BufferHandler handler,
               FailureHandler failed = {}) override;
    void stop() override;

    // Started and not stopped since (a failed input runs until stop()).
    bool isRunning() const { return m_running; }
    int startCount() const { return m_startCount; }
    qsizetype framesPerBuffer() const { return m_framesPerBuffer; }
    // The handler installed by the running start; kept by a test to play a buffer "late".
    const BufferHandler& handler() const { return m_handler; }

    // Hands the next `buffers` buffers of the input to the handler (the last one may be
    // short); returns how many it handed. Nothing when not running or at the input's end.
    int play(int buffers = 1);
    // Hands the rest of the input.
    int playAll();
    // Hands `frames` frames of silence in one buffer.
    void playSilence(qsizetype frames);
    // The input fails while running, as a microphone that is unplugged: the failure handler is
    // told `cause` and play() hands nothing more until the next start(). Nothing when not
    // running or already failed.
    void fail(const QString& cause);

private:
    Format m_format;
    std::vector<float> m_samples;
    std::optional<QString> m_startFailure;
    bool m_opens = true;
    BufferHandler m_handler;
    FailureHandler m_failed;
    bool m_running = false;
    qsizetype m_framesPerBuffer = 0;
    qsizetype m_position = 0;  // frames
    int m_startCount = 0;
};
