/*
 * Turns a model file into a speech engine: the header check runs first, then whisper.cpp opens the
 * file, then an engine takes over the context. Each failure on that path writes a diagnostic line
 * and leaves as the same VoiceError. Beside it runs the log path: whisper.cpp's callback gathers
 * text per thread, keeps warnings and errors, and passes finished lines to the writer in a route
 * shared by the whole process.
 */
#include "WhisperSpeechEngineLoader.h"

#include "WhisperModelHeader.h"
#include "WhisperSpeechEngine.h"

#include <LogLines.h>
#include <VoiceError.h>

#include <QFile>

#include <whisper.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// The one destination of whisper.cpp's and ggml's log lines.
struct LogRoute {
    std::mutex mutex;
    // 0 means no owner. Ids come from lastOwner, which only counts up, so the first loader gets 1
    // and no id returns.
    std::uint64_t owner = 0;
    std::uint64_t lastOwner = 0;
    WhisperSpeechEngineLoader::DiagnosticWriter write;
};

LogRoute& logRoute() {
    static LogRoute route;
    return route;
}

void writeLine(const QString& line) {
    WhisperSpeechEngineLoader::DiagnosticWriter write;
    {
        LogRoute& route = logRoute();
        const std::lock_guard lock(route.mutex);
        // Copied under the lock but called after it is released, so a writer that logs through
        // whisper.cpp itself does not deadlock on the mutex.
        write = route.write;
    }
    if (write) {
        write(line);
    } else {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

// whisper.cpp hands over pieces of lines; a continued piece keeps the level of its line. Each
// thread builds its own lines.
void logFromWhisper(ggml_log_level level, const char* text, void*) {
    thread_local LogLines pending;
    thread_local ggml_log_level pendingLevel = GGML_LOG_LEVEL_NONE;
    if (level != GGML_LOG_LEVEL_CONT) pendingLevel = level;
    if (pendingLevel != GGML_LOG_LEVEL_WARN && pendingLevel != GGML_LOG_LEVEL_ERROR) {
        // Drops a warning's unfinished text too, or it would be glued to the next warning on this
        // thread.
        pending.clear();
        return;
    }
    for (const QString& line : pending.append(text)) {
        writeLine(QStringLiteral("Tavrin: whisper.cpp: ") + line);
    }
}

}  // namespace

WhisperSpeechEngineLoader::WhisperSpeechEngineLoader(DiagnosticWriter writeDiagnostic)
    : m_writeDiagnostic(std::move(writeDiagnostic)) {
    LogRoute& route = logRoute();
    {
        const std::lock_guard lock(route.mutex);
        m_logRoute = ++route.lastOwner;
        route.owner = m_logRoute;
        route.write = m_writeDiagnostic;
    }
    // Also sets ggml's log callback, which whisper.cpp shares with llama.cpp.
    whisper_log_set(logFromWhisper, nullptr);
}

WhisperSpeechEngineLoader::~WhisperSpeechEngineLoader() {
    LogRoute& route = logRoute();
    const std::lock_guard lock(route.mutex);
    // With loaders 1 and 2, the route belongs to 2; destroying 1 must leave 2's writer in place.
    if (route.owner == m_logRoute) {
        route.owner = 0;
        route.write = nullptr;
    }
}

void WhisperSpeechEngineLoader::writeDiagnostic(const QString& line) const {
    if (m_writeDiagnostic) {
        m_writeDiagnostic(line);
    } else {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

std::shared_ptr<SpeechEngine> WhisperSpeechEngineLoader::load(const QString& modelFile) {
    // Logs as it builds the exception, so call it once per failure.
    const auto unusable = [&](const QString& problem) {
        writeDiagnostic(QStringLiteral("Tavrin: Whisper-Modell %1 unbrauchbar: %2")
                            .arg(modelFile, problem));
        return VoiceError(VoiceError::Case::modelUnusable);
    };
    // ggml's log is one for the whole process and the language model's runtime claims it too.
    whisper_log_set(logFromWhisper, nullptr);
    try {
        QString problem;
        if (!WhisperModelHeader::read(modelFile, &problem)) throw unusable(problem);
        whisper_context_params parameters = whisper_context_default_params();
        parameters.use_gpu = false;
        // Without a state: each transcription makes its own (WhisperSpeechEngine).
        whisper_context* context = whisper_init_from_file_with_params_no_state(
            QFile::encodeName(modelFile).constData(), parameters);
        if (context == nullptr) throw unusable(QStringLiteral("refused by whisper.cpp"));
        try {
            return std::make_shared<WhisperSpeechEngine>(context);
        } catch (...) {
            // No engine exists to own the context when make_shared throws, so it is freed here.
            whisper_free(context);
            throw;
        }
    } catch (const VoiceError&) {
        // Already logged by unusable; a later handler would report it twice.
        throw;
    } catch (const std::exception& error) {
        throw unusable(QString::fromUtf8(error.what()));
    } catch (...) {
        throw unusable(QStringLiteral("refused by whisper.cpp"));
    }
}
