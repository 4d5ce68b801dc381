#pragma once

#include "AudioSource.h"

#include <QAudio>
#include <QString>

#include <memory>
#include <optional>

class QThread;

// The desktop's default audio input through Qt Multimedia, read on a thread of its own in the
// input's preferred format and handed on as float buffers. Qt Multimedia must use its ffmpeg
// backend (chooseMediaBackend()): the default GStreamer one fails without its plugins.
//
// Linux has no microphone permission to ask for: the input counts as allowed when it exists
// and opens.
class QtAudioSource : public AudioSource {
public:
    QtAudioSource();
    ~QtAudioSource() override;
    QtAudioSource(const QtAudioSource&) = delete;
    QtAudioSource& operator=(const QtAudioSource&) = delete;

    // Sets QT_MEDIA_BACKEND to "ffmpeg" unless it is set. Call at start, before Qt Multimedia
    // is used.
    static void chooseMediaBackend();

    Format inputFormat() override;
    bool canOpenInput() override;
    void start(qsizetype framesPerBuffer, BufferHandler handler,
               FailureHandler failed = {}) override;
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
