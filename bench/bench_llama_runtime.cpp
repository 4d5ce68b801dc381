// The local runtime against llama.cpp's own `llama-simple`, built from the same tree, on one
// random-weight model with the dimensions of a 1.5B qwen2 model in Q4_K_M (written once into
// the benchmark cache), the same ChatML prompt and the same number of threads. Prints prompt
// and generation tokens per second of both over pairs of runs whose order alternates, the
// median of the runtime's share of the example's speed per pair, its load time and its time to
// the first piece. A plain program:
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
    double generationPerSecond = 0;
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

// One run of llama-simple; its own counters (prompt evaluation, generation evaluation).
Speeds runLlamaSimple(const QString& model, const QString& prompt, int tokens) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(TAVRIN_LLAMA_SIMPLE),
                  {"-m", model, "-n", QString::number(tokens), "-ngl", "0", prompt});
    process.waitForFinished(-1);
    const QString output = QString::fromUtf8(process.readAll());
    Speeds speeds;
    static const QRegularExpression promptLine(
        QStringLiteral(R"(prompt eval time =.*?([\d.]+) tokens per second)"));
    static const QRegularExpression evalLine(
        QStringLiteral(R"(\n[^\n]*\beval time =.*?([\d.]+) tokens per second)"));
    if (const auto m = promptLine.match(output); m.hasMatch())
        speeds.promptPerSecond = m.captured(1).toDouble();
    QRegularExpressionMatchIterator it = evalLine.globalMatch(output);
    while (it.hasNext()) {
        const auto m = it.next();
        if (!m.captured(0).contains(QLatin1String("prompt eval")))
            speeds.generationPerSecond = m.captured(1).toDouble();
    }
    if (speeds.promptPerSecond == 0 || speeds.generationPerSecond == 0)
        std::fprintf(stderr, "llama-simple said:\n%s\n", qPrintable(output.right(2000)));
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
    std::vector<double> promptShares;
    std::vector<double> generationShares;
    Speeds ownMedian{};
    Speeds simpleMedian{};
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
                      stats.generatedTokens * 1000.0 / stats.generationMilliseconds};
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
        promptShares.push_back(mine.promptPerSecond / theirs.promptPerSecond);
        generationShares.push_back(mine.generationPerSecond / theirs.generationPerSecond);
        std::printf("pair %d (%s first): generation %.1f vs %.1f t/s = %.1f %%\n", run + 1,
                    run % 2 == 0 ? "runtime" : "llama-simple", mine.generationPerSecond,
                    theirs.generationPerSecond, 100.0 * generationShares.back());
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const auto medianOf = [&](const std::vector<Speeds>& speeds) {
        std::vector<double> prompt;
        std::vector<double> generation;
        for (const Speeds& s : speeds) {
            prompt.push_back(s.promptPerSecond);
            generation.push_back(s.generationPerSecond);
        }
        return Speeds{median(prompt), median(generation)};
    };
    ownMedian = medianOf(own);
    simpleMedian = medianOf(simple);

    std::printf("model: %s (%d threads, %d prompt tokens, %d generated, median of %d alternating "
                "pairs)\n",
                qPrintable(QFileInfo(model).fileName()), threads, promptTokens, generated, runs);
    std::printf("%-22s %12s %12s\n", "", "prompt t/s", "gen t/s");
    std::printf("%-22s %12.1f %12.1f\n", "LlamaRuntime", ownMedian.promptPerSecond,
                ownMedian.generationPerSecond);
    std::printf("%-22s %12.1f %12.1f\n", "llama-simple", simpleMedian.promptPerSecond,
                simpleMedian.generationPerSecond);
    std::printf("%-22s %11.1f%% %11.1f%%   (median share of the pairs; target >= 95 %%)\n",
                "share", 100.0 * median(promptShares), 100.0 * median(generationShares));
    std::printf("load %.0f ms, first piece %.0f ms after the generation was asked for\n", loadMs,
                firstPiece);
    return 0;
}
