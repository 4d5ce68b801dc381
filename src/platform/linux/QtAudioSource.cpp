/*
 * Forwards audio capture to an AudioInput object that a separately loaded library makes. The
 * format query, the open check and start() reach it through input(), which loads the library and
 * keeps the object; stop() goes by an atomic pointer instead and so touches only an input that
 * already exists.
 */
#include "QtAudioSource.h"

#include "AudioInput.h"

#include "ProgramLibrary.h"

#include <AppLanguage.h>

QtAudioSource::QtAudioSource(QString libraryPath) : m_libraryPath(std::move(libraryPath)) {}

QtAudioSource::~QtAudioSource() {
    // The input joins its thread as it goes; the library's code stays mapped after that.
    m_input.reset();
}

void QtAudioSource::chooseMediaBackend() {
    // A variable that is set but empty counts as set too and is left as it is.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

AudioInput* QtAudioSource::input() {
    // A failed load returns normally and so counts as done: it is not tried again, and
    // m_loadFailure keeps its reason. Threads that arrive during the first call wait here for its
    // outcome.
    std::call_once(m_loaded, [this] {
        const QString path = m_libraryPath.isEmpty()
                                 ? ProgramLibrary::besideProgram(QLatin1String(kLibraryFileName))
                                 : m_libraryPath;
        const auto create = reinterpret_cast<CreateAudioInput>(
            ProgramLibrary::entryPoint({path}, kCreateAudioInputSymbol, m_loadFailure));
        if (create == nullptr) return;
        m_input.reset(create());
        // Stored last, so that a stop() on another thread sees either null or a finished input.
        m_madeInput = m_input.get();
    });
    return m_input.get();
}

AudioSource::Format QtAudioSource::inputFormat() {
    AudioInput* audio = input();
    return audio != nullptr ? audio->inputFormat() : Format{};
}

bool QtAudioSource::canOpenInput() {
    AudioInput* audio = input();
    return audio != nullptr && audio->canOpenInput();
}

void QtAudioSource::start(qsizetype framesPerBuffer, BufferHandler handler,
                          FailureHandler failed) {
    AudioInput* audio = input();
    const QString failure = audio != nullptr ? audio->start(framesPerBuffer, std::move(handler),
                                                            std::move(failed))
                                             : m_loadFailure;
    // The null test stands on its own, so that a missing input throws even if m_loadFailure is
    // empty.
    if (audio == nullptr || !failure.isEmpty()) {
        throw Error(localized(QStringLiteral("Das Mikrofon lässt sich nicht öffnen: %1"))
                        .arg(failure));
    }
}

void QtAudioSource::stop() {
    // Nothing runs before the first start, so a stop never loads the library.
    if (AudioInput* audio = m_madeInput.load()) audio->stop();
}
