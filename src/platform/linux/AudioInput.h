#pragma once

#include "AudioSource.h"

#include <QString>
#include <QtGlobal>

// The audio input as the audio library hands it to the program (QtAudioSource loads it on
// first use). Header only: the library and the program each build their own copy of this
// interface, so nothing but the library's entry point crosses between them.
//
// The contract of AudioSource, except that a start that fails gives the cause (for the log,
// not translated) instead of throwing: the library holds no texts of the interface.
class AudioInput {
public:
    virtual ~AudioInput() = default;

    virtual AudioSource::Format inputFormat() = 0;
    virtual bool canOpenInput() = 0;
    // Empty when the input records; otherwise why it could not be opened or started, and
    // nothing of this call stays installed.
    virtual QString start(qsizetype framesPerBuffer, AudioSource::BufferHandler handler,
                          AudioSource::FailureHandler failed) = 0;
    virtual void stop() = 0;
};

// The audio library's one entry point: a new input the caller owns.
using CreateAudioInput = AudioInput* (*)();
inline constexpr char kCreateAudioInputSymbol[] = "tavrinCreateAudioInput";
