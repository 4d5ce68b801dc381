// The audio library's entry point (see AudioInput.h), the one symbol it exports.
#include "QtAudioInput.h"

extern "C" Q_DECL_EXPORT AudioInput* tavrinCreateAudioInput() {
    return new QtAudioInput;
}
