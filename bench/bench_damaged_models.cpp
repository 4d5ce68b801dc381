// One-spot damages of a random-weight test model, each loaded by the local runtime and, when it
// loads, asked for a few tokens: a damaged file must end in an error, never end the program. Most
// spots fall in the header, metadata and tensor table, where llama.cpp trusts what it reads; the
// rest anywhere in the file. Prints how the runs ended; a crash ends this program. A plain
// program, kept out of the test suite for its running time:
//   bench_damaged_models [--runs N] [--seed N]

#include <GgufTestModel.h>
#include <LlamaRuntime.h>

#include <QFile>
#include <QTemporaryDir>

#include <gguf.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <random>

namespace {

struct Outcome {
    std::shared_ptr<LocalModel> model;
    std::optional<AIError> error;
};

Outcome load(LlamaRuntime& runtime, const QString& file) {
    std::promise<Outcome> done;
    runtime.load(file, nullptr, nullptr,
                 [&done](std::shared_ptr<LocalModel> model, std::optional<AIError> error) {
                     done.set_value({std::move(model), std::move(error)});
                 });
    return done.get_future().get();
}

std::optional<AIError> generate(LlamaRuntime& runtime, std::shared_ptr<LocalModel> model) {
    LocalGenerationParameters parameters;
    parameters.maxTokens = 4;
    parameters.seed = 1;
    std::promise<std::optional<AIError>> done;
    runtime.generate(std::move(model), {QStringLiteral("System"), QStringLiteral("Hallo"), false},
                     parameters, nullptr, [](const QString&) { return true; },
                     [&done](std::optional<AIError> error) { done.set_value(std::move(error)); });
    return done.get_future().get();
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 400;
    unsigned seed = 35;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = unsigned(std::atoi(argv[i + 1]));
    }
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.gguf"));
    GgufTestModel model;
    model.vocabularyFile = TAVRIN_LLAMA_MODELS "/ggml-vocab-qwen2.gguf";
    std::string error;
    if (!model.write(good.toStdString(), &error)) {
        std::fprintf(stderr, "cannot write the model: %s\n", error.c_str());
        return 1;
    }
    QFile in(good);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    gguf_context* metadata =
        gguf_init_from_file(good.toStdString().c_str(), gguf_init_params{true, nullptr});
    const auto dataOffset = static_cast<qsizetype>(gguf_get_data_offset(metadata));
    gguf_free(metadata);

    LlamaRuntime runtime(2);
    std::mt19937 random(seed);
    int refused = 0;
    int loadedAndAnswered = 0;
    int loadedAnswerFailed = 0;
    const QString damaged = folder.filePath(QStringLiteral("damaged.gguf"));
    for (int run = 0; run < runs; ++run) {
        const qsizetype end = run % 4 == 3 ? bytes.size() : dataOffset;
        const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(end));
        QByteArray copy = bytes;
        copy[at] = char(copy[at] ^ char(1 + random() % 255));
        QFile out(damaged);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(copy);
        out.close();
        std::fprintf(stderr, "run %d: byte %lld\n", run, static_cast<long long>(at));
        const Outcome outcome = load(runtime, damaged);
        if (!outcome.model) {
            ++refused;
            continue;
        }
        if (generate(runtime, outcome.model))
            ++loadedAnswerFailed;
        else
            ++loadedAndAnswered;
    }
    std::printf("%d one-spot damages (%lld bytes of metadata, %lld in the file): %d refused with "
                "an error, %d loaded and answered, %d loaded and ended the answer with an "
                "error; none ended the program\n",
                runs, static_cast<long long>(dataOffset), static_cast<long long>(bytes.size()),
                refused, loadedAndAnswered, loadedAnswerFailed);
    return 0;
}
