#pragma once

#include "AudioSource.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class AudioInput;

// The desktop's default audio input through Qt Multimedia (see QtAudioInput), which lives in
// the audio library beside the program: it is loaded when the input is first asked for, so a
// program that never records maps neither Qt Multimedia nor the sound server's client and the
// codecs it brings. Loaded once, never unloaded.
//
// Without the library (a program copied without it) there is no usable input: inputFormat()
// has a sample rate of 0, canOpenInput() is false and start() throws Error.
class QtAudioSource : public AudioSource {
public:
    // The library's file name, looked for beside the program.
    static constexpr char kLibraryFileName[] = "libtavrin-audio.so";

    // `libraryPath`: the audio library; empty means kLibraryFileName in the program's folder.
    explicit QtAudioSource(QString libraryPath = {});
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

private:
    // The input, made from the library at the first call (from whichever thread that is); null
    // when the library does not load.
    AudioInput* input();

    QString m_libraryPath;
    std::once_flag m_loaded;
    std::unique_ptr<AudioInput> m_input;
    // m_input once it is made, for stop(), which must not load the library.
    std::atomic<AudioInput*> m_madeInput{nullptr};
    QString m_loadFailure;  // why there is no input, for start()'s error
};
