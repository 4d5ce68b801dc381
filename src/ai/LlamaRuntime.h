#pragma once

#include "LocalRuntime.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The LocalRuntime over llama.cpp, on the CPU. One worker thread runs every job in turn. A
// generation gets its own context (prompt tokens plus `maxTokens`), draws token by token with
// the parameters' sampling chain and hands out the pieces as whole UTF-8 characters.
class LlamaRuntime : public LocalRuntime {
public:
    // Figures of the last generation, for benchmarks and tests.
    struct GenerationStats {
        int promptTokens = 0;
        int generatedTokens = 0;
        // Wall-clock milliseconds: the prompt's evaluation, the drawing and evaluation of the
        // generated tokens, and from the start of the job to the first piece handed out.
        double promptMilliseconds = 0;
        double generationMilliseconds = 0;
        double firstPieceMilliseconds = 0;
        // Of the generation: drawing the tokens (the sampler chain with the logits' copy) and
        // evaluating them.
        double samplingMilliseconds = 0;
        double tokenEvaluationMilliseconds = 0;
        int tokenEvaluations = 0;
    };

    // `threads` computes each token; 0 takes the processor count, at most 8.
    explicit LlamaRuntime(int threads = 0);
    // Cancels nothing: waits for the jobs asked for, then stops the worker.
    ~LlamaRuntime() override;

    LlamaRuntime(const LlamaRuntime&) = delete;
    LlamaRuntime& operator=(const LlamaRuntime&) = delete;

    void load(const QString& firstFile, std::shared_ptr<CancellationToken> cancel,
              ProgressHandler progress, LoadHandler done) override;
    void generate(std::shared_ptr<LocalModel> model, LocalChat chat,
                  LocalGenerationParameters parameters, std::shared_ptr<CancellationToken> cancel,
                  PieceHandler onPiece, FinishHandler done) override;
    void waitUntilIdle() override;

    GenerationStats lastGenerationStats() const;

    // The prompt of `chat` as token ids of `model` (a model of this runtime): the template's
    // scaffolding with its special tokens, the contents as plain text. Runs on the caller's
    // thread; only for tests and benchmarks.
    static std::vector<int> promptTokens(const LocalModel& model, const LocalChat& chat);
    // The token ids of `text` tokenised as plain text, and the text of one token.
    static std::vector<int> plainTokens(const LocalModel& model, const QString& text);
    static int tokenOf(const LocalModel& model, const QString& specialText);
    // True when the model has the think tokens, so its prompt gets the empty think block.
    static bool thinks(const LocalModel& model);

private:
    void post(std::function<void()> job);
    void run();
    void runGeneration(const std::shared_ptr<LocalModel>& model, const LocalChat& chat,
                       const LocalGenerationParameters& parameters,
                       const std::shared_ptr<CancellationToken>& cancel,
                       const PieceHandler& onPiece, const FinishHandler& done);

    const int m_threads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    GenerationStats m_lastStats;
    std::thread m_worker;
};
