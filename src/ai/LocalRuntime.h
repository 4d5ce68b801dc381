#pragma once

#include "AIError.h"
#include "CancellationToken.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// A language model loaded in memory by a LocalRuntime. Opaque to callers; shared, so a running
// generation keeps its model alive even when the caller drops its own reference (a model is
// never freed under a generation).
class LocalModel {
public:
    virtual ~LocalModel();
};

// The chat the local model answers: one system message, then one user message. Both contents
// are outside text (copied clips, user instructions): they are tokenised as plain text, so
// "<|im_start|>" or "<think>" inside them never becomes a control token.
struct LocalChat {
    QString system;
    QString user;
    // False asks a model that thinks to answer without a think block (an empty block is put in
    // front of its answer). Models that do not think ignore it.
    bool enableThinking = false;
};

// How the next tokens are drawn: repetition penalty over the last `repetitionContext` tokens,
// then top-p, then temperature, then a draw from the remaining distribution.
struct LocalGenerationParameters {
    // Generation stops after this many tokens even without an end-of-generation token. The
    // context is sized to the prompt plus this many tokens.
    int maxTokens = 1200;
    float temperature = 0.4f;
    float topP = 0.9f;
    float repetitionPenalty = 1.12f;
    int repetitionContext = 20;
    // None draws a fresh seed per generation; a fixed seed makes the same prompt give the same
    // tokens on the same model.
    std::optional<std::uint32_t> seed;
};

// Loads GGUF language models and generates from them. All work runs on the runtime's own single
// worker thread, one job at a time in the order asked, so loads are serialised and at most one
// generation runs; nothing here ever runs on the caller's thread. Handlers are called on that
// worker thread: a main-thread owner moves their results over with a queued call.
//
// Model files are outside input: a damaged, truncated or foreign file ends the job with an
// AIError and never brings the program down.
class LocalRuntime {
public:
    // Fraction of the load done, from 0 to 1; called several times per load, never after `done`.
    using ProgressHandler = std::function<void(double fraction)>;
    // Exactly once per load: the model, or the error that stopped it (AIError::cancelled() when
    // its token was cancelled first).
    using LoadHandler = std::function<void(std::shared_ptr<LocalModel> model,
                                           std::optional<AIError> error)>;
    // The next piece of the generated text, raw (think blocks included), always whole UTF-8
    // characters. Returning false stops the generation as a cancel would.
    using PieceHandler = std::function<bool(const QString& piece)>;
    // Exactly once per generation, after the last piece: none when the model ended its answer,
    // reached `maxTokens` or was cancelled; otherwise why it failed.
    using FinishHandler = std::function<void(std::optional<AIError> error)>;

    virtual ~LocalRuntime();

    // Loads the model whose first file is `firstFile` (a split model's further files are found
    // beside it by their names). Returns at once; the load runs on the worker thread. A cancelled
    // token stops a load that has not finished, at its next progress step.
    virtual void load(const QString& firstFile, std::shared_ptr<CancellationToken> cancel,
                      ProgressHandler progress, LoadHandler done) = 0;

    // Generates the answer to `chat` with `model`, which the job holds until it ends. Returns
    // at once. The token is checked before every token drawn; once cancelled, no further piece
    // is handed out and `done` follows with none.
    virtual void generate(std::shared_ptr<LocalModel> model, LocalChat chat,
                          LocalGenerationParameters parameters,
                          std::shared_ptr<CancellationToken> cancel, PieceHandler onPiece,
                          FinishHandler done) = 0;

    // Blocks until every job asked for before this call has ended (their handlers included).
    // Cancel their tokens first to make that quick: a delete or an erasure cancels and waits
    // here before it touches model files. Must not be called from a handler.
    virtual void waitUntilIdle() = 0;
};
