#pragma once

#include "AudioSource.h"

#include <memory>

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
    void start(qsizetype framesPerBuffer, BufferHandler handler) override;
    void stop() override;

private:
    class Reader;

    void ensureThread();

    std::unique_ptr<QThread> m_thread;
    Reader* m_reader = nullptr;  // lives on m_thread
};
