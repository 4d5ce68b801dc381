/*
 * Runs local language models through llama.cpp on one worker thread. Loads and generations are
 * queued and carried out one after another in the order posted, and their handlers are called on
 * that worker. A load checks the file, reads it and notes the special tokens; a generation turns
 * the chat into tokens, evaluates the prompt in a fresh context, then samples, hands out and
 * evaluates one token at a time. The mutex guards the queue, the stopping flag and the last
 * statistics, while a cancel reaches a running computation through an atomic flag.
 */
#include "LlamaRuntime.h"

#include "ChatMLTemplate.h"
#include "GgufModelCheck.h"
#include "LlamaDraw.h"
#include "LlamaLogRoute.h"
#include "LlamaRepetitionPenalty.h"
#include "Utf8PieceBuffer.h"

#include <AppLanguage.h>

#include <QFile>

#include <llama.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <random>
#include <stdexcept>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void initialiseBackendOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Set before the backend starts, so that its start-up messages take this route too.
        llama_log_set(LlamaLogRoute::log, nullptr);
        llama_backend_init();
    });
}

AIError loadFailure() {
    return AIError::providerUnavailable(localized(QStringLiteral(
        "Das lokale Modell konnte nicht geladen werden: Die Datei ist beschädigt oder kein "
        "unterstütztes Modell.")));
}

AIError noChatFormat() {
    return AIError::providerUnavailable(localized(QStringLiteral(
        "Das lokale Modell kennt das Chat-Format nicht und kann nicht verwendet werden.")));
}

AIError tooLong() {
    return AIError::platformFailure(
        localized(QStringLiteral("Der Text ist zu lang für das lokale Modell.")));
}

AIError generationFailure() {
    return AIError::platformFailure(
        localized(QStringLiteral("Das lokale Modell konnte keine Antwort erzeugen.")));
}

// A model loaded by this runtime; freed when its last holder lets go.
class LlamaModel : public LocalModel {
public:
    // Takes over `model`, which the destructor frees. The vocabulary is part of the model, so
    // `vocab` is valid only as long as this object lives.
    explicit LlamaModel(llama_model* model)
        : model(model), vocab(llama_model_get_vocab(model)) {}
    ~LlamaModel() override { llama_model_free(model); }

    llama_model* const model;
    const llama_vocab* const vocab;
    // Both ids stay null for a model without think tags, and `thinks` is then false.
    llama_token thinkOpen = LLAMA_TOKEN_NULL;
    llama_token thinkClose = LLAMA_TOKEN_NULL;
    // Texts of the tokens the tokeniser would match inside plain text too (user-defined ones
    // such as "<think>"), so contents can be kept from forming them.
    std::vector<std::string> guardedTexts;
};

const LlamaModel& llamaModel(const LocalModel& model) {
    const auto* llama = dynamic_cast<const LlamaModel*>(&model);
    if (!llama)
        throw std::invalid_argument("not a model of this runtime");
    return *llama;
}

// Tokenises in two calls: the first, without a buffer, returns the needed count as a negative
// number (-12 for 12 tokens), and the second fills a vector of that size. No BOS is added, because
// a prompt is joined from several parts; promptTokens puts one at the start when the vocabulary
// asks for it.
std::vector<llama_token> tokenize(const llama_vocab* vocab, const QString& text, bool special) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return {};
    const int32_t needed =
        llama_tokenize(vocab, utf8.constData(), static_cast<int32_t>(utf8.size()), nullptr, 0,
                       /*add_special=*/false, special);
    // llama.cpp's sign for a count beyond int32_t; negating this value below would overflow.
    if (needed == INT32_MIN)
        throw std::length_error("text too long to tokenise");
    std::vector<llama_token> tokens(static_cast<std::size_t>(needed < 0 ? -needed : needed));
    const int32_t count =
        llama_tokenize(vocab, utf8.constData(), static_cast<int32_t>(utf8.size()), tokens.data(),
                       static_cast<int32_t>(tokens.size()), false, special);
    if (count < 0)
        throw std::runtime_error("tokenisation failed");
    tokens.resize(static_cast<std::size_t>(count));
    return tokens;
}

// `text` as plain text: no control token, and none of the model's user-defined tokens either
// (llama.cpp matches those even with special-token parsing off). Every place where such a
// token's text begins is cut after its first character, and the parts are tokenised apart.
std::vector<llama_token> contentTokens(const LlamaModel& model, const QString& text) {
    const std::string utf8 = text.toStdString();
    // For a guarded "<think>" in "a<think>", the match at 1 gives a cut at 2, and the parts "a<"
    // and "think>" no longer contain the tag.
    std::vector<std::size_t> cuts;
    for (const std::string& guarded : model.guardedTexts) {
        const auto first = static_cast<unsigned char>(guarded.front());
        // The lead byte tells how long the first character is in UTF-8: 0xE2 gives 3. A cut inside
        // a character would leave halves that fromUtf8 replaces with other characters.
        const std::size_t firstLength = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
        for (std::size_t at = utf8.find(guarded); at != std::string::npos;
             at = utf8.find(guarded, at + 1))
            cuts.push_back(at + firstLength);
    }
    if (cuts.empty())
        return tokenize(model.vocab, text, false);
    // Sorting puts the parts in text order. Guarded texts that begin at the same place give the
    // same cut twice, so duplicates go.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // The end of the text is the last cut, so the loop also takes what follows the final guarded
    // place.
    cuts.push_back(utf8.size());
    std::vector<llama_token> tokens;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        const std::vector<llama_token> part = tokenize(
            model.vocab, QString::fromUtf8(utf8.data() + from, static_cast<qsizetype>(cut - from)),
            false);
        tokens.insert(tokens.end(), part.begin(), part.end());
        from = cut;
    }
    return tokens;
}

// The one token `text` stands for as a special token, or LLAMA_TOKEN_NULL.
llama_token specialToken(const llama_vocab* vocab, const QString& text) {
    // A marker the vocabulary does not know normally breaks up into several tokens, so any count
    // other than 1 is taken as its absence.
    const std::vector<llama_token> tokens = tokenize(vocab, text, true);
    return tokens.size() == 1 ? tokens.front() : LLAMA_TOKEN_NULL;
}

std::string tokenText(const LlamaModel& model, llama_token token) {
    // The think tags are text to the answer (they are removed later, not dropped here); other
    // control tokens are not text at all.
    const bool special = token == model.thinkOpen || token == model.thinkClose;
    // A piece longer than 64 bytes returns its length as a negative number, for example -80, and
    // is read again into a buffer of that size.
    std::string piece(64, '\0');
    int32_t length = llama_token_to_piece(model.vocab, token, piece.data(),
                                          static_cast<int32_t>(piece.size()), 0, special);
    if (length < 0) {
        piece.resize(static_cast<std::size_t>(-length));
        length = llama_token_to_piece(model.vocab, token, piece.data(),
                                      static_cast<int32_t>(piece.size()), 0, special);
        if (length < 0)
            throw std::runtime_error("token has no text");
    }
    piece.resize(static_cast<std::size_t>(length));
    return piece;
}

struct ContextDeleter {
    void operator()(llama_context* context) const { llama_free(context); }
};
struct SamplerDeleter {
    void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};

}  // namespace

// With `threads` at 0 or less the hardware's count is used, held between 1 and 8: 16 gives 8, and
// the 0 that stands for an unknown count gives 1.
LlamaRuntime::LlamaRuntime(int threads)
    : m_threads(threads > 0 ? threads
                            : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {
    initialiseBackendOnce();
    // Started after the backend is ready, because the first job may need it at once.
    m_worker = std::thread([this] { run(); });
}

// Blocks until the queue is empty, since jobs already posted still run and call their handlers. It
// must not run on the worker, for example from within a handler: a thread cannot join itself.
LlamaRuntime::~LlamaRuntime() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void LlamaRuntime::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void LlamaRuntime::run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // The condition covers wake-ups without cause and jobs posted while the worker was
            // busy and not waiting.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // An empty queue here means stopping. With jobs left, the worker runs them before it
            // ends.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs without the lock, so it can post further jobs and store its statistics. An
        // exception that left the thread would end the process, so it is written out and the next
        // job follows.
        try {
            job();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Tavrin: local model job failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "Tavrin: local model job failed\n");
        }
    }
}

// Posts a marker and waits for it: as jobs run in order, everything posted earlier is finished by
// then, though later jobs may still be queued. On the worker itself this would wait forever.
void LlamaRuntime::waitUntilIdle() {
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    post([&reached] { reached.set_value(); });
    done.wait();
}

LlamaRuntime::GenerationStats LlamaRuntime::lastGenerationStats() const {
    std::lock_guard lock(m_mutex);
    return m_lastStats;
}

// Each path calls `done` with either a model or an error. A cancel is looked at before and during
// the reading of the file; one that comes after it no longer counts, and the model is delivered.
void LlamaRuntime::load(const QString& firstFile, std::shared_ptr<CancellationToken> cancel,
                        ProgressHandler progress, LoadHandler done) {
    post([firstFile, cancel = std::move(cancel), progress = std::move(progress),
          done = std::move(done)] {
        const auto isCancelled = [&cancel] { return cancel && cancel->isCancelled(); };
        if (isCancelled()) {
            done(nullptr, AIError::cancelled());
            return;
        }
        // llama.cpp's callback is a plain function pointer and cannot capture, so the handler and
        // the token reach it through this struct. It can live on the stack because the load
        // returns only when it is over.
        struct Progress {
            const ProgressHandler* handler;
            const std::shared_ptr<CancellationToken>* cancel;
        } state{&progress, &cancel};

        llama_model_params parameters = llama_model_default_params();
        parameters.n_gpu_layers = 0;
        parameters.progress_callback = [](float fraction, void* data) {
            const auto* state = static_cast<const Progress*>(data);
            // Returning false makes llama.cpp give up the load and return null, just as a damaged
            // file does; the check of the token afterwards tells the two apart.
            if (*state->cancel && (*state->cancel)->isCancelled())
                return false;
            if (*state->handler)
                (*state->handler)(std::clamp(static_cast<double>(fraction), 0.0, 1.0));
            return true;
        };
        parameters.progress_callback_user_data = &state;

        // ggml's log is one for the whole process and whisper.cpp claims it too: what the GGUF
        // reader says about this file is the language model's.
        llama_log_set(LlamaLogRoute::log, nullptr);
        // llama.cpp stops the whole process over some damages instead of failing the load.
        if (const std::optional<QString> problem = GgufModelCheck::problem(firstFile)) {
            std::fprintf(stderr, "Tavrin: local model %s not loaded: %s\n",
                         qPrintable(firstFile), qPrintable(*problem));
            done(nullptr, loadFailure());
            return;
        }
        std::shared_ptr<LlamaModel> model;
        try {
            const QByteArray path = QFile::encodeName(firstFile);
            if (llama_model* loaded = llama_model_load_from_file(path.constData(), parameters))
                model = std::make_shared<LlamaModel>(loaded);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Tavrin: loading a local model failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "Tavrin: loading a local model failed\n");
        }
        if (!model) {
            done(nullptr, isCancelled() ? AIError::cancelled() : loadFailure());
            return;
        }
        bool chatFormat = false;
        try {
            // The chat prompt is framed by these two markers, so a model for which either is not a
            // single token is turned away.
            chatFormat =
                specialToken(model->vocab, QStringLiteral("<|im_start|>")) != LLAMA_TOKEN_NULL &&
                specialToken(model->vocab, QStringLiteral("<|im_end|>")) != LLAMA_TOKEN_NULL;
            const int32_t tokenCount = llama_vocab_n_tokens(model->vocab);
            for (llama_token token = 0; chatFormat && token < tokenCount; ++token) {
                if (!(llama_vocab_get_attr(model->vocab, token) &
                      (LLAMA_TOKEN_ATTR_USER_DEFINED | LLAMA_TOKEN_ATTR_CONTROL)))
                    continue;
                const char* text = llama_vocab_get_text(model->vocab, token);
                // A text of one byte is left out, since a cut after its first character could not
                // split it.
                if (text && std::strlen(text) > 1)
                    model->guardedTexts.emplace_back(text);
            }
            model->thinkOpen = specialToken(model->vocab, QStringLiteral("<think>"));
            model->thinkClose = specialToken(model->vocab, QStringLiteral("</think>"));
        } catch (const std::exception&) {
            // A tokeniser that throws counts as a missing chat format; the model is freed when
            // `model` goes out of scope.
            chatFormat = false;
        }
        if (!chatFormat) {
            done(nullptr, noChatFormat());
            return;
        }
        done(std::move(model), std::nullopt);
    });
}

void LlamaRuntime::generate(std::shared_ptr<LocalModel> model, LocalChat chat,
                            LocalGenerationParameters parameters,
                            std::shared_ptr<CancellationToken> cancel, PieceHandler onPiece,
                            FinishHandler done) {
    // The job holds its own share of the model, so the caller may let go of it while the
    // generation waits or runs.
    post([this, model = std::move(model), chat = std::move(chat), parameters,
          cancel = std::move(cancel), onPiece = std::move(onPiece), done = std::move(done)] {
        runGeneration(model, chat, parameters, cancel, onPiece, done);
    });
}

// A stop ends the loops without an exception, so `done` then gets no error; the caller has to look
// at its own token to tell a cancelled answer from a whole one.
void LlamaRuntime::runGeneration(const std::shared_ptr<LocalModel>& localModel,
                                 const LocalChat& chat,
                                 const LocalGenerationParameters& parameters,
                                 const std::shared_ptr<CancellationToken>& cancel,
                                 const PieceHandler& onPiece, const FinishHandler& done) {
    const Clock::time_point start = Clock::now();
    // Checked per token and inside llama_decode; the token's own lock stays off that path.
    auto stop = std::make_shared<std::atomic_bool>(false);
    // The callback owns a share of the flag, because it may be kept, and called, after this
    // generation has ended.
    if (cancel)
        cancel->onCancelled([stop] { stop->store(true); });
    // llama.cpp logs the computation the stop aborts as a failure: silent, it was asked for.
    const LlamaLogRoute::IntendedStop quietStop(*stop);

    GenerationStats stats;
    std::optional<AIError> failure;
    try {
        if (!localModel)
            throw std::invalid_argument("no model");
        const LlamaModel& model = llamaModel(*localModel);
        const std::vector<llama_token> prompt = promptTokens(model, chat);
        stats.promptTokens = static_cast<int>(prompt.size());

        const int trained = llama_model_n_ctx_train(model.model);
        const int promptSize = static_cast<int>(prompt.size());
        // At least one token of the answer must fit: with a trained context of 4096, a prompt of
        // 4095 tokens passes and one of 4096 is refused.
        if (promptSize + 1 > trained)
            throw AIError(tooLong());
        // With 4096 trained and a prompt of 4000, a limit of 512 shrinks to 96. A negative limit
        // becomes 0, and the prompt is evaluated without an answer.
        const int maxTokens = std::max(0, std::min(parameters.maxTokens, trained - promptSize));

        llama_context_params contextParameters = llama_context_default_params();
        // Sized for this prompt and answer, not for the trained length, because the memory for the
        // context grows with it.
        contextParameters.n_ctx = static_cast<uint32_t>(promptSize + std::max(maxTokens, 1));
        // A context of 300 gets a batch of 300; one of 5000 gets batches of 2048, computed 512
        // tokens at a time.
        contextParameters.n_batch = std::min<uint32_t>(contextParameters.n_ctx, 2048);
        contextParameters.n_ubatch = std::min<uint32_t>(contextParameters.n_batch, 512);
        contextParameters.n_threads = m_threads;
        contextParameters.n_threads_batch = m_threads;
        contextParameters.no_perf = true;
        // Lets a decode end midway, so a cancel need not wait for a whole prompt batch.
        contextParameters.abort_callback = [](void* data) {
            return static_cast<std::atomic_bool*>(data)->load(std::memory_order_relaxed);
        };
        contextParameters.abort_callback_data = stop.get();
        std::unique_ptr<llama_context, ContextDeleter> context(
            llama_init_from_model(model.model, contextParameters));
        if (!context)
            throw std::runtime_error("no context");

        std::unique_ptr<llama_sampler, SamplerDeleter> sampler(
            llama_sampler_chain_init(llama_sampler_chain_default_params()));
        llama_sampler* penalty =
            makeRepetitionPenalty(parameters.repetitionContext, parameters.repetitionPenalty);
        // Feeds only what the window can hold: for 1000 prompt tokens and a window of 64 it starts
        // at 936, while a shorter prompt is fed whole.
        const std::size_t windowStart =
            prompt.size() - std::min<std::size_t>(prompt.size(),
                                                  static_cast<std::size_t>(std::max(0, parameters.repetitionContext)));
        for (std::size_t i = windowStart; i < prompt.size(); ++i)
            llama_sampler_accept(penalty, prompt[i]);
        // The chain now owns the penalty and runs its samplers in the order added. The penalty has
        // to come first, since the draw already picks the token.
        llama_sampler_chain_add(sampler.get(), penalty);
        const uint32_t seed = parameters.seed ? *parameters.seed : std::random_device{}();
        llama_sampler_chain_add(sampler.get(),
                                makeDraw(parameters.topP, parameters.temperature, seed, m_threads));

        // The prompt, in batches of at most n_batch tokens; the last one yields the logits.
        const Clock::time_point promptStart = Clock::now();
        // A prompt of 5000 tokens goes in as 2048, 2048 and 904.
        for (std::size_t at = 0; at < prompt.size() && !stop->load();) {
            const auto count = static_cast<int32_t>(
                std::min<std::size_t>(contextParameters.n_batch, prompt.size() - at));
            const int32_t result = llama_decode(
                context.get(), llama_batch_get_one(const_cast<llama_token*>(prompt.data() + at), count));
            // An aborted decode also returns a nonzero result; when the stop caused it, the loop
            // just ends.
            if (result != 0 && !stop->load())
                throw std::runtime_error("prompt evaluation failed");
            at += static_cast<std::size_t>(count);
        }
        stats.promptMilliseconds = millisecondsSince(promptStart);

        const Clock::time_point generationStart = Clock::now();
        // A token can end inside a UTF-8 character, so its bytes pass through this buffer before
        // they become text.
        Utf8PieceBuffer utf8;
        bool wantsMore = true;
        // Once the handler has returned false it gets nothing more, not even the rest flushed at
        // the end.
        const auto hand = [&](const QString& text) {
            if (text.isEmpty() || !wantsMore)
                return;
            // Zero stands for no piece yet. The time runs from the start of the job, so it
            // includes the prompt's evaluation but not the wait in the queue.
            if (stats.firstPieceMilliseconds == 0)
                stats.firstPieceMilliseconds = millisecondsSince(start);
            wantsMore = onPiece(text);
        };
        while (stats.generatedTokens < maxTokens && wantsMore && !stop->load()) {
            const Clock::time_point samplingStart = Clock::now();
            // Sampling also accepts the token into the chain, which moves the penalty's window on
            // without a further call. The index -1 takes the logits of the last evaluated token.
            llama_token token = llama_sampler_sample(sampler.get(), context.get(), -1);
            stats.samplingMilliseconds += millisecondsSince(samplingStart);
            if (llama_vocab_is_eog(model.vocab, token))
                break;
            ++stats.generatedTokens;
            const std::string bytes = tokenText(model, token);
            hand(utf8.take(bytes));
            // Evaluating the last token would only compute logits that nothing samples.
            if (stats.generatedTokens == maxTokens || !wantsMore || stop->load())
                break;
            const Clock::time_point evaluationStart = Clock::now();
            if (llama_decode(context.get(), llama_batch_get_one(&token, 1)) != 0) {
                if (stop->load())
                    break;
                throw std::runtime_error("token evaluation failed");
            }
            stats.tokenEvaluationMilliseconds += millisecondsSince(evaluationStart);
            ++stats.tokenEvaluations;
        }
        if (!stop->load())
            hand(utf8.flush());
        stats.generationMilliseconds = millisecondsSince(generationStart);
    } catch (const AIError& error) {
        // An AIError such as tooLong keeps its own message; other exceptions go to stderr and are
        // reported as the general failure.
        failure = error;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tavrin: local model generation failed: %s\n", error.what());
        failure = generationFailure();
    } catch (...) {
        std::fprintf(stderr, "Tavrin: local model generation failed\n");
        failure = generationFailure();
    }
    {
        // Stored after failures and stops too, and before `done`, so that its handler can already
        // read these numbers. The lock is released by then because lastGenerationStats takes the
        // same mutex.
        std::lock_guard lock(m_mutex);
        m_lastStats = stats;
    }
    done(std::move(failure));
}

std::vector<int> LlamaRuntime::promptTokens(const LocalModel& localModel, const LocalChat& chat) {
    const LlamaModel& model = llamaModel(localModel);
    std::vector<llama_token> tokens;
    if (llama_vocab_get_add_bos(model.vocab) && llama_vocab_bos(model.vocab) != LLAMA_TOKEN_NULL)
        tokens.push_back(llama_vocab_bos(model.vocab));
    for (const ChatMLTemplate::Segment& segment : ChatMLTemplate::render(chat, thinks(model))) {
        // Only the scaffolding may form control tokens. A message that contains "<|im_end|>" goes
        // through contentTokens and so does not end its own turn.
        const std::vector<llama_token> part = segment.scaffolding
                                                  ? tokenize(model.vocab, segment.text, true)
                                                  : contentTokens(model, segment.text);
        tokens.insert(tokens.end(), part.begin(), part.end());
    }
    return tokens;
}

std::vector<int> LlamaRuntime::plainTokens(const LocalModel& model, const QString& text) {
    return contentTokens(llamaModel(model), text);
}

int LlamaRuntime::tokenOf(const LocalModel& model, const QString& specialText) {
    return specialToken(llamaModel(model).vocab, specialText);
}

bool LlamaRuntime::thinks(const LocalModel& localModel) {
    const LlamaModel& model = llamaModel(localModel);
    // Both tags are required, so a model that knows only one of them counts as not thinking.
    return model.thinkOpen != LLAMA_TOKEN_NULL && model.thinkClose != LLAMA_TOKEN_NULL;
}
