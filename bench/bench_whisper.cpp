// The speech engine against whisper.cpp's own `whisper-cli`, built from the same tree, on one
// random-weight model with the dimensions of whisper.cpp's "base" model and the same 30 s of
// German espeak-ng speech (one 16 kHz WAV file, read by both), with the same decoding values and
// threads. Prints the real-time factor of both (processing time ÷ audio time), the engine's
// speed as a share of the program's, whether both gave the same transcript (and where they part
// when not), the model load time of both, and the resampler's cost per second of microphone
// audio. Audio longer than 30 s is decoded in several windows, so `--seconds 120` checks that a
// long dictation is decoded as whisper-cli decodes it. Exits with 2 when the transcripts differ.
// A plain program:
//   bench_whisper [--threads N] [--runs N] [--seconds N] [--model FILE]
//
// The model (about 150 MB) is written into a temporary folder and removed at the end.

#include <CancellationToken.h>
#include <SpeechEngine.h>
#include <SpokenTestAudio.h>
#include <StreamResampler.h>
#include <WhisperSpeechEngineLoader.h>
#include <WhisperTestModel.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct CliRun {
    double loadMs = 0;
    // whisper_full's work as the program counts it: mel, sampling, encoder, decoder.
    double transcriptionMs = 0;
    double processMs = 0;
    QString text;
};

// whisper-cli with the engine's decoding values: greedy, best of 5, temperature 0 rising by
// 0.2 on a fallback, thresholds 2.4 / -1.0 / 0.6, German, timestamps kept for the segmentation,
// and no text as a prompt (`-mc 0`: neither an earlier recording's nor, on long audio, the
// windows' before). It cannot switch off blank suppression (the engine does), which only
// bans a blank as a window's first token.
CliRun runCli(const QString& model, const QString& wav, int threads) {
    const QStringList arguments{
        "-m", model, "-f", wav, "-l", "de", "-t", QString::number(threads), "-bs", "1",
        "-bo", "5", "-tp", "0", "-tpi", "0.2", "-et", "2.4", "-lpt", "-1.0", "-nth", "0.6",
        "-mc", "0", "-ng"};
    QProcess process;
    const Clock::time_point start = Clock::now();
    process.start(QStringLiteral(TAVRIN_WHISPER_CLI), arguments);
    process.waitForFinished(-1);
    CliRun run;
    run.processMs = millisecondsSince(start);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString log = QString::fromUtf8(process.readAllStandardError());
    const auto timing = [&log](const char* name) {
        const QRegularExpression line(QStringLiteral(R"(whisper_print_timings:\s+%1 time =\s+([\d.]+) ms)")
                                          .arg(QLatin1String(name)));
        const QRegularExpressionMatch match = line.match(log);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    run.loadMs = timing("load");
    for (const char* part : {"mel", "sample", "encode", "decode", "batchd", "prompt"})
        run.transcriptionMs += timing(part);
    if (run.transcriptionMs == 0)
        std::fprintf(stderr, "whisper-cli said:\n%s\n", qPrintable(log.right(3000)));
    // "[00:00:00.000 --> 00:00:30.000]  text" per segment.
    static const QRegularExpression segment(QStringLiteral(R"(^\[[^\]]*\]\s*(.*)$)"),
                                            QRegularExpression::MultilineOption);
    QStringList texts;
    for (QRegularExpressionMatchIterator it = segment.globalMatch(out); it.hasNext();)
        texts.append(it.next().captured(1));
    run.text = joinedTranscript(texts);
    return run;
}

// Microseconds to turn one second of audio at `rate` × `channels` into 16 kHz mono, in the
// recording's buffers of 2,048 frames.
double resamplerMicroseconds(int rate, int channels) {
    std::vector<float> input(std::size_t(rate) * std::size_t(channels) * 10);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = float(0.3 * std::sin(2 * std::numbers::pi * 220.0 * double(i / std::size_t(channels)) / rate));
    std::vector<float> out;
    out.reserve(170'000);
    double best = 1e300;
    for (int run = 0; run < 5; ++run) {
        const Clock::time_point start = Clock::now();
        StreamResampler resampler(rate, channels);
        out.clear();
        const int frames = rate * 10;
        for (int at = 0; at < frames; at += 2048)
            resampler.process(input.data() + std::size_t(at) * std::size_t(channels),
                              std::min(2048, frames - at), out);
        resampler.finish(out);
        best = std::min(best, millisecondsSince(start) * 1000.0 / 10.0);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int threads = 4;  // the engine's min(4, cores)
    int runs = 3;
    double seconds = 30.0;
    QString modelArgument;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--model")) modelArgument = QString::fromLocal8Bit(argv[i + 1]);
    }

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QString model = modelArgument;
    if (model.isEmpty()) {
        model = folder.filePath(QStringLiteral("base-shape-random.bin"));
        const Clock::time_point start = Clock::now();
        std::string error;
        if (!WhisperTestModel::baseSize().write(model.toStdString(), &error)) {
            std::fprintf(stderr, "cannot write the model: %s\n", error.c_str());
            return 1;
        }
        std::printf("model: random weights, base dimensions, written in %.0f ms\n",
                    millisecondsSince(start));
    }

    SpokenTestAudio speech(folder.path());
    const std::vector<float> spoken = speech.germanFilling(
        {QStringLiteral("Füge die Adresse ein und schicke die Nachricht heute noch ab."),
         QStringLiteral("Der Termin am Donnerstag wird auf nächste Woche verschoben."),
         QStringLiteral("Bitte ruf mich zurück, sobald du wieder im Büro bist.")},
        seconds);
    const QString wav = folder.filePath(QStringLiteral("speech-16k.wav"));
    if (spoken.empty() || !SpokenTestAudio::writeWav(spoken, wav)) {
        std::fprintf(stderr, "no test speech: %s\n", qPrintable(speech.error()));
        return 1;
    }
    // Both read the same 16-bit samples.
    const std::vector<float> samples = SpokenTestAudio::readWav(wav);
    const double audioSeconds = double(samples.size()) / StreamResampler::kOutputRate;

    WhisperSpeechEngineLoader loader;
    const Clock::time_point loadStart = Clock::now();
    const std::shared_ptr<SpeechEngine> engine = loader.load(model);
    const double engineLoadMs = millisecondsSince(loadStart);

    SpeechDecodingOptions options = SpeechDecodingOptions::forLanguage(QStringLiteral("de"));
    options.threads = threads;
    std::vector<double> engineMs;
    std::vector<double> cliMs;
    std::vector<double> cliLoadMs;
    std::vector<double> cliProcessMs;
    std::vector<double> pairShares;
    QString engineText;
    QString cliText;
    // Pairs whose order alternates, so that a change in the machine's load falls on both and
    // neither always runs on a machine the other has just warmed.
    for (int run = 0; run < runs; ++run) {
        const auto runEngine = [&] {
            CancellationToken cancel;
            const Clock::time_point start = Clock::now();
            engineText = joinedTranscript(engine->transcribe(samples, options, cancel));
            engineMs.push_back(millisecondsSince(start));
        };
        if (run % 2 == 0)
            runEngine();
        const CliRun cli = runCli(model, wav, threads);
        if (run % 2 == 1)
            runEngine();
        cliMs.push_back(cli.transcriptionMs);
        cliLoadMs.push_back(cli.loadMs);
        cliProcessMs.push_back(cli.processMs);
        pairShares.push_back(100.0 * cli.transcriptionMs / engineMs.back());
        cliText = cli.text;
    }

    const double engineMedian = median(engineMs);
    const double cliMedian = median(cliMs);
    const double engineRtf = engineMedian / 1000.0 / audioSeconds;
    const double cliRtf = cliMedian / 1000.0 / audioSeconds;
    std::printf("audio: %.1f s of German espeak-ng speech, %d threads, %d runs each (medians)\n",
                audioSeconds, threads, runs);
    std::printf("engine:      %8.0f ms  real-time factor %.3f  (best %.0f ms)\n", engineMedian,
                engineRtf, *std::min_element(engineMs.begin(), engineMs.end()));
    std::printf("whisper-cli: %8.0f ms  real-time factor %.3f  (best %.0f ms; whole process "
                "%.0f ms)\n",
                cliMedian, cliRtf, *std::min_element(cliMs.begin(), cliMs.end()),
                median(cliProcessMs));
    std::printf("engine speed: %.1f %% of whisper-cli's (goal: at least 95 %%); median of the "
                "pairs' shares %.1f %%\n",
                100.0 * cliRtf / engineRtf, median(pairShares));
    const bool sameTranscript = engineText == cliText;
    std::printf("same transcript: %s (%lld characters)\n", sameTranscript ? "yes" : "no",
                static_cast<long long>(engineText.size()));
    if (!sameTranscript) {
        const auto parting = std::mismatch(engineText.cbegin(), engineText.cend(),
                                           cliText.cbegin(), cliText.cend());
        const qsizetype at = parting.first - engineText.cbegin();
        const qsizetype from = std::max<qsizetype>(0, at - 60);
        std::printf("  they part at character %lld of %lld / %lld:\n  engine:      …%s\n"
                    "  whisper-cli: …%s\n",
                    static_cast<long long>(at), static_cast<long long>(engineText.size()),
                    static_cast<long long>(cliText.size()), qPrintable(engineText.mid(from, 200)),
                    qPrintable(cliText.mid(from, 200)));
    }
    std::printf("model load: engine %.0f ms (header check and whisper.cpp), whisper-cli %.0f ms\n",
                engineLoadMs, median(cliLoadMs));
    std::printf("resampler, per second of audio: 48 kHz stereo %.0f us, 44.1 kHz mono %.0f us, "
                "22.05 kHz mono %.0f us\n",
                resamplerMicroseconds(48000, 2), resamplerMicroseconds(44100, 1),
                resamplerMicroseconds(22050, 1));
    return sameTranscript ? 0 : 2;
}
