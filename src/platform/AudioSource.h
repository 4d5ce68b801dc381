#pragma once

#include "TavrinError.h"

#include <QString>
#include <QtGlobal>

#include <functional>

// The default audio input of the desktop (the microphone), delivering what it records as
// buffers of float samples in its own preferred format.
//
// The calls are made on one thread (the main thread); the handler runs on the source's own
// thread.
class AudioSource {
public:
    struct Format {
        int sampleRate = 0;    // frames per second; 0 when there is no usable input
        int channelCount = 0;  // samples per frame, interleaved
    };

    // Receives `frames` interleaved frames, samples from -1 to 1, on the source's thread. The
    // samples are valid only during the call.
    using BufferHandler = std::function<void(const float* samples, qsizetype frames)>;
    // Told, on the source's thread and at most once per start(), that the running input failed
    // (the device went away, the sound server dropped the stream); the argument names the cause
    // for the log. The source has stopped reading by then and the buffer handler never runs
    // again; stop() is still to be called.
    using FailureHandler = std::function<void(const QString& cause)>;

    // The input could not be opened or started.
    class Error : public TavrinError {
    public:
        using TavrinError::TavrinError;
    };

    virtual ~AudioSource();

    // The default input's preferred format; a sample rate of 0 when there is none.
    virtual Format inputFormat() = 0;
    // Whether the default input exists and opens: it is opened and closed again at once. Takes
    // a moment; call it off the main thread.
    virtual bool canOpenInput() = 0;
    // Opens the default input in inputFormat() and hands `handler` buffers of
    // `framesPerBuffer` frames until stop() or until the input fails (then `failed` is told).
    // Throws Error when the input cannot be opened or started; then nothing of this call stays
    // installed, so a later start begins afresh. Calling it while running throws Error too.
    virtual void start(qsizetype framesPerBuffer, BufferHandler handler,
                       FailureHandler failed = {}) = 0;
    // Closes the input. When it returns the handlers are not running and never run again, and
    // they have been released. Does nothing when not running.
    virtual void stop() = 0;
};
