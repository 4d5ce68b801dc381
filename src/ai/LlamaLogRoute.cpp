/*
 * Filters llama.cpp's log down to errors and passes whole lines to a replaceable writer or stderr.
 * The line being built, its level and the pointer to the stop flag belong to each thread; the
 * writer is shared and guarded by a mutex.
 */
#include "LlamaLogRoute.h"

#include <LogLines.h>

#include <cstdio>
#include <mutex>

namespace {

thread_local const std::atomic_bool* t_stopped = nullptr;

std::mutex& writerMutex() {
    static std::mutex mutex;
    return mutex;
}

LlamaLogRoute::Writer& writer() {
    static LlamaLogRoute::Writer write;
    return write;
}

void writeLine(const QString& line) {
    // Copied under the lock but called outside it, so the writer may itself call setWriter without
    // a deadlock.
    LlamaLogRoute::Writer write;
    {
        const std::lock_guard lock(writerMutex());
        write = writer();
    }
    if (write) {
        write(line);
    } else {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
}

}  // namespace

void LlamaLogRoute::log(ggml_log_level level, const char* text, void*) {
    thread_local LogLines pending;
    thread_local ggml_log_level pendingLevel = GGML_LOG_LEVEL_NONE;
    // A CONT piece continues the text before it and so keeps that level.
    if (level != GGML_LOG_LEVEL_CONT) {
        pendingLevel = level;
    }
    if (pendingLevel != GGML_LOG_LEVEL_ERROR || (t_stopped && t_stopped->load())) {
        pending.clear();
        return;
    }
    for (const QString& line : pending.append(text)) {
        writeLine(QStringLiteral("Tavrin: llama.cpp: ") + line);
    }
}

void LlamaLogRoute::setWriter(Writer write) {
    const std::lock_guard lock(writerMutex());
    writer() = std::move(write);
}

// Scopes may nest, so the outer flag is remembered and put back by the destructor.
LlamaLogRoute::IntendedStop::IntendedStop(const std::atomic_bool& stopped) : m_outer(t_stopped) {
    t_stopped = &stopped;
}

LlamaLogRoute::IntendedStop::~IntendedStop() {
    t_stopped = m_outer;
}
