// The local runtime against llama.cpp's own `llama-simple`, built from the same tree, on one
// random-weight model with the dimensions of a 1.5B qwen2 model in Q4_K_M (written once into
// the benchmark cache), the same ChatML prompt and the same number of threads. Over pairs of runs
// whose order alternates it prints, for both, the prompt's tokens per second, the generation's
// tokens per second as a user gets them (the whole loop of drawing, evaluating and handing out
// each token; for the example its "decoded ... in" time less its prompt evaluation) and the
// evaluation alone (llama.cpp's "eval time", which leaves the drawing out), the median of the
// runtime's share of the example's speed per pair for each, its load time and its time to the
// first piece. The example draws greedily; the runtime runs its whole chain (penalty, top-p,
// temperature, draw), whose cost per token is printed too. A plain program:
//   bench_llama_runtime [--threads N] [--tokens N] [--runs N] [--model FILE]

#include <ChatMLTemplate.h>
#include <GgufTestModel.h>
#include <LlamaRuntime.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Speeds {
    double promptPerSecond = 0;
    double generationPerSecond = 0;  // the whole generation loop
    double evaluationPerSecond = 0;  // the evaluation of the generated tokens alone
    double samplingMsPerToken = 0;
};

LocalChat benchChat() {
    return {QStringLiteral("Du bist ein hilfreicher Assistent. Antworte knapp und auf Deutsch."),
            QStringLiteral("Formuliere diese Nachricht freundlicher:\n\nHallo Herr Meier, die "
                           "Rechnung vom 3. März ist immer noch offen. Bitte überweisen Sie den "
                           "Betrag von 1.240,50 € bis Ende der Woche, sonst müssen wir die "
                           "Lieferung stoppen. Bei Fragen melden Sie sich bei mir. Gruss, Anna "
                           "Keller, Buchhaltung"),
            false};
}

QString benchModel(const QString& given) {
    if (!given.isEmpty())
        return given;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/tavrin-bench";
    QDir().mkpath(folder);
    const QString file = folder + "/qwen2-1.5b-shape-q4_k_m-random.gguf";
    if (QFileInfo::exists(file))
        return file;
    std::fprintf(stderr, "writing %s (once)...\n", qPrintable(file));
    GgufTestModel model;
    model.vocabularyFile = TAVRIN_LLAMA_MODELS "/ggml-vocab-qwen2.gguf";
    model.embedding = 1536;
    model.layers = 28;
    model.heads = 12;
    model.kvHeads = 2;
    model.feedForward = 8960;
    model.contextLength = 32768;
    model.quantised = true;
    std::string error;
    const QString partial = file + ".part";
    if (!model.write(partial.toStdString(), &error) || !QFile::rename(partial, file)) {
        std::fprintf(stderr, "cannot write the model: %s\n", error.c_str());
        std::exit(1);
    }
    return file;
}

// One run of llama-simple, from its own counters: the prompt's and the generated tokens'
// evaluation, its sampler, and the main loop's whole time ("decoded N tokens in T s"), which
// includes the prompt's evaluation.
Speeds runLlamaSimple(const QString& model, const QString& prompt, int tokens) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TAVRIN_LLAMA_SIMPLE),
                  {"-m", model, "-n", QString::number(tokens), "-ngl", "0", prompt});
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    static const QRegularExpression promptLine(
        QStringLiteral(R"(prompt eval time =\s*([\d.]+) ms /\s*(\d+) tokens)"));
    static const QRegularExpression evalLine(
        QStringLiteral(R"(\n[^\n]*\beval time =\s*([\d.]+) ms /\s*(\d+) runs)"));
    static const QRegularExpression samplingLine(
        QStringLiteral(R"(samplers? time =\s*([\d.]+) ms /\s*(\d+) runs)"));
    static const QRegularExpression loopLine(
        QStringLiteral(R"(decoded (\d+) tokens in ([\d.]+) s)"));
    Speeds speeds;
    const auto prompt_ = promptLine.match(output);
    const auto eval = evalLine.match(output);
    const auto sampling = samplingLine.match(output);
    const auto loop = loopLine.match(output);
    if (!prompt_.hasMatch() || !eval.hasMatch() || !loop.hasMatch()) {
        std::fprintf(stderr, "llama-simple said:\n%s\n", qPrintable(output.right(2000)));
        return speeds;
    }
    const double promptMs = prompt_.captured(1).toDouble();
    speeds.promptPerSecond = prompt_.captured(2).toDouble() * 1000.0 / promptMs;
    speeds.evaluationPerSecond = eval.captured(2).toDouble() * 1000.0 / eval.captured(1).toDouble();
    speeds.generationPerSecond =
        loop.captured(1).toDouble() * 1000.0 / (loop.captured(2).toDouble() * 1000.0 - promptMs);
    if (sampling.hasMatch())
        speeds.samplingMsPerToken = sampling.captured(1).toDouble() / sampling.captured(2).toDouble();
    return speeds;
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 4;  // llama-simple's default
    int tokens = 128;
    int runs = 8;
    QString modelArgument;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--tokens")) tokens = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--model")) modelArgument = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (threads != 4)
        std::fprintf(stderr, "note: llama-simple always uses 4 threads\n");
    const QString model = benchModel(modelArgument);
    const LocalChat chat = benchChat();

    LlamaRuntime runtime(threads);
    const Clock::time_point loadStart = Clock::now();
    std::promise<std::shared_ptr<LocalModel>> loaded;
    runtime.load(model, nullptr, nullptr,
                 [&loaded](std::shared_ptr<LocalModel> m, std::optional<AIError> error) {
                     if (error)
                         std::fprintf(stderr, "load failed: %s\n", qPrintable(error->description()));
                     loaded.set_value(std::move(m));
                 });
    const std::shared_ptr<LocalModel> handle = loaded.get_future().get();
    if (!handle)
        return 1;
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    // The example reads the prompt with special tokens on; the template's text gives the same
    // scaffolding tokens.
    const QString promptText = ChatMLTemplate::text(ChatMLTemplate::render(chat, LlamaRuntime::thinks(*handle)));

    // Pairs, each a run of both; which runs first alternates, so a drift of the machine's speed
    // weighs on both sides alike. The share is taken per pair, then its median.
    std::vector<Speeds> own;
    std::vector<Speeds> simple;
    double firstPiece = 1e9;
    int promptTokens = 0;
    int generated = 0;
    const auto runOwn = [&] {
        LocalGenerationParameters parameters;
        parameters.maxTokens = tokens;
        parameters.seed = 42;
        std::promise<void> done;
        runtime.generate(handle, chat, parameters, nullptr, [](const QString&) { return true; },
                         [&done](std::optional<AIError> error) {
                             if (error)
                                 std::fprintf(stderr, "generation failed: %s\n",
                                              qPrintable(error->description()));
                             done.set_value();
                         });
        done.get_future().wait();
        const LlamaRuntime::GenerationStats stats = runtime.lastGenerationStats();
        promptTokens = stats.promptTokens;
        generated = stats.generatedTokens;
        firstPiece = std::min(firstPiece, stats.firstPieceMilliseconds);
        return Speeds{stats.promptTokens * 1000.0 / stats.promptMilliseconds,
                      stats.generatedTokens * 1000.0 / stats.generationMilliseconds,
                      stats.tokenEvaluations * 1000.0 / stats.tokenEvaluationMilliseconds,
                      stats.samplingMilliseconds / std::max(1, stats.generatedTokens)};
    };
    for (int run = 0; run < runs; ++run) {
        Speeds mine;
        Speeds theirs;
        if (run % 2 == 0) {
            mine = runOwn();
            theirs = runLlamaSimple(model, promptText, tokens);
        } else {
            theirs = runLlamaSimple(model, promptText, tokens);
            mine = runOwn();
        }
        own.push_back(mine);
        simple.push_back(theirs);
        std::printf("pair %d (%s first): generation %.1f vs %.1f t/s = %.1f %%, evaluation "
                    "%.1f vs %.1f t/s = %.1f %%\n",
                    run + 1, run % 2 == 0 ? "runtime" : "llama-simple", mine.generationPerSecond,
                    theirs.generationPerSecond,
                    100.0 * mine.generationPerSecond / theirs.generationPerSecond,
                    mine.evaluationPerSecond, theirs.evaluationPerSecond,
                    100.0 * mine.evaluationPerSecond / theirs.evaluationPerSecond);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const auto medianOf = [&](const std::vector<Speeds>& speeds, double Speeds::*field) {
        std::vector<double> values;
        for (const Speeds& s : speeds)
            values.push_back(s.*field);
        return median(values);
    };
    const auto medianShare = [&](double Speeds::*field) {
        std::vector<double> shares;
        for (std::size_t i = 0; i < own.size(); ++i)
            shares.push_back(own[i].*field / simple[i].*field);
        return 100.0 * median(shares);
    };

    std::printf("model: %s (%d threads, %d prompt tokens, %d generated, median of %d alternating "
                "pairs)\n",
                qPrintable(QFileInfo(model).fileName()), threads, promptTokens, generated, runs);
    std::printf("%-22s %12s %12s %12s %14s\n", "", "prompt t/s", "gen t/s", "eval t/s",
                "draw ms/token");
    for (const auto& [name, speeds] : {std::pair{"LlamaRuntime", &own}, {"llama-simple", &simple}})
        std::printf("%-22s %12.1f %12.1f %12.1f %14.2f\n", name,
                    medianOf(*speeds, &Speeds::promptPerSecond),
                    medianOf(*speeds, &Speeds::generationPerSecond),
                    medianOf(*speeds, &Speeds::evaluationPerSecond),
                    medianOf(*speeds, &Speeds::samplingMsPerToken));
    std::printf("%-22s %11.1f%% %11.1f%% %11.1f%%   (median share of the pairs; target >= 95 %% "
                "for the generation)\n",
                "share", medianShare(&Speeds::promptPerSecond),
                medianShare(&Speeds::generationPerSecond), medianShare(&Speeds::evaluationPerSecond));
    std::printf("load %.0f ms, first piece %.0f ms after the generation was asked for\n", loadMs,
                firstPiece);
    return 0;
}
