#pragma once

#include <QString>

#include <ggml.h>

#include <atomic>
#include <functional>

// Where llama.cpp's log goes: its errors as whole "Tavrin: llama.cpp: " lines to the program's
// diagnostics (stderr unless a writer is set), its chatter nowhere. llama.cpp hands over pieces
// of lines; each thread builds its own.
//
// A computation that a generation stops on purpose ends in llama.cpp as a failed one and is
// logged as such; on a thread inside an IntendedStop scope whose flag is set, those lines are
// dropped, so a cancel leaves no error behind.
class LlamaLogRoute {
public:
    using Writer = std::function<void(const QString& line)>;

    // The callback llama_log_set() gets.
    static void log(ggml_log_level level, const char* text, void* data);

    // Sends the lines to `writer` instead of stderr; an empty one restores stderr. Thread-safe.
    static void setWriter(Writer writer);

    // While it lives, the current thread's errors are silent once `stopped` is set.
    class IntendedStop {
    public:
        explicit IntendedStop(const std::atomic_bool& stopped);
        ~IntendedStop();
        IntendedStop(const IntendedStop&) = delete;
        IntendedStop& operator=(const IntendedStop&) = delete;

    private:
        const std::atomic_bool* m_outer;
    };
};
