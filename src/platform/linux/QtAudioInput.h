#pragma once

#include "AudioInput.h"

#include <QAudio>
#include <QString>

#include <memory>
#include <optional>

class QThread;

// The desktop's default audio input through Qt Multimedia, read on a thread of its own in the
// input's preferred format and handed on as float buffers. Built into the audio library alone
// (QtAudioSource loads it), the only code that links Qt Multimedia. Qt Multimedia must use its
// ffmpeg backend (QtAudioSource::chooseMediaBackend()): the default GStreamer one fails without
// its plugins.
//
// Linux has no microphone permission to ask for: the input counts as allowed when it exists
// and opens.
class QtAudioInput : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;
    QtAudioInput(const QtAudioInput&) = delete;
    QtAudioInput& operator=(const QtAudioInput&) = delete;

    AudioSource::Format inputFormat() override;
    bool canOpenInput() override;
    QString start(qsizetype framesPerBuffer, AudioSource::BufferHandler handler,
                  AudioSource::FailureHandler failed) override;
    void stop() override;

    // The cause of a failure when a running QAudioSource reports this state and error; none
    // while it still records. A source that stops by itself, with or without an error, has
    // failed: only stop() ends a recording on purpose.
    static std::optional<QString> runningFailure(QAudio::State state, QAudio::Error error);
    // (An input that dies without stopping, as Qt's PulseAudio input does, is told by
    // AudioInputWatch from the reader's wake-ups.)

private:
    class Reader;

    void ensureThread();

    std::unique_ptr<QThread> m_thread;
    Reader* m_reader = nullptr;  // lives on m_thread
};
