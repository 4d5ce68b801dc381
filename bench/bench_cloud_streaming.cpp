// Streaming overhead of the cloud provider.
//
// BM_StreamedPieceDelay: a loopback server (its own thread) sends 2,000 events 2 ms apart, each
// carrying the moment it was written; the main thread, running its event loop as the program's
// does, notes when each piece arrives. Reports the median, 99th percentile and largest delay from
// the server's write to the piece on the main thread (counters in milliseconds): straight from
// the cloud provider's stream, and as a caller of AIService gets it.
//
// BM_EventParser*: the event-stream parser on a recorded-style stream of 10 MB, fed in 16 KiB
// reads as the network hands them over; reports bytes per second.
#include <CloudProvider.h>

#include <AIService.h>

#include <BundleInfo.h>
#include <CloudService.h>
#include <ServerSentEventParser.h>
#include <TextPieceStream.h>

#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>
#include <QtTaskRunner.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace {

// Times two parts of cloud streaming with Google Benchmark: the delivery of text pieces to the
// main thread, and the parsing of event streams held in memory. In the delay benchmarks the text
// of each event is a steady-clock reading taken by this helper, so the receiver subtracts it from
// its own reading; that works because server and receiver share one process and one clock. The
// parser benchmarks build their input once, outside the timed loop, and then feed it in slices to
// a new parser per iteration. Both groups report through benchmark counters, which hold the
// figures of the last iteration.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Nearest-rank percentile without interpolation; takes its own copy, so sorting leaves the
// caller's order alone. An empty list gives 0.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    // Adding 0.5 before truncating rounds to the nearest index. With 2,000 values, 0.99 gives
    // 1979.01 + 0.5, so index 1979, and 1.0 gives index 1999, the largest.
    const auto index = static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void streamedPieceDelay(benchmark::State& state, bool throughService) {
    constexpr int kEvents = 2000;
    constexpr int kIntervalMs = 2;
    QList<LoopbackHttpServer::Write> writes;
    for (int i = 0; i < kEvents; ++i) {
        // The event text is made by a function instead of being fixed here, because the time has
        // to be read when the event is written. The content is digits only, so it needs no JSON
        // escaping.
        writes.append({kIntervalMs, {}, [] {
                           return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" +
                                  QByteArray::number(nowNs()) + "\"},\"finish_reason\":null}]}\n\n";
                       }});
    }
    writes.append({kIntervalMs, "data: [DONE]\n\n", {}});
    LoopbackHttpServer server(LoopbackHttpServer::Response::eventStream(writes));

    FakeSettingsBackend settings;
    FakeSecretStore secrets;
    QtTaskRunner tasks;
    CloudServices::setSelectedService(settings, CloudService::openAI);
    secrets.put(BundleInfo::bundleIdentifier(), CloudServices::keyAccount(CloudService::openAI),
                "sk-bench");
    CloudProvider::Endpoints endpoints;
    endpoints.openAI = QUrl(server.url("/v1"));
    CloudProvider cloud(settings, secrets, tasks, endpoints);
    AIService service(settings, AIService::Providers{nullptr, nullptr, &cloud});
    service.setProvider(AIProviderKind::cloud);

    std::vector<double> delaysMs;
    for (auto _ : state) {
        // Emptied per iteration so that the counters never mix two streams.
        delaysMs.clear();
        delaysMs.reserve(kEvents);
        std::unique_ptr<TextPieceStream> stream =
            cloud.stream(QStringLiteral("s"), QStringLiteral("p"));
        QEventLoop loop;
        bool failed = false;
        QObject::connect(stream.get(), &TextPieceStream::piece, [&](const QString& text) {
            // The piece must be the digits of exactly one event for this to parse. Nanoseconds
            // divided by 1e6 give milliseconds.
            delaysMs.push_back(double(nowNs() - text.toLongLong()) / 1e6);
        });
        QObject::connect(stream.get(), &TextPieceStream::finished, &loop, &QEventLoop::quit);
        QObject::connect(stream.get(), &TextPieceStream::failed, &loop, [&](const AIError& error) {
            failed = true;
            // Google Benchmark permits leaving its loop early once an error has been reported,
            // hence this call before the return below.
            state.SkipWithError(error.description().toStdString().c_str());
            loop.quit();
        });
        // Upper limit for a stream that neither finishes nor fails; the events themselves need
        // about 4 s. Running into it is not marked as a failure, but shows as a pieces counter
        // below 2,000.
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
        if (failed) {
            return;
        }
    }
    state.counters["pieces"] = double(delaysMs.size());
    state.counters["median_ms"] = percentile(delaysMs, 0.5);
    state.counters["p99_ms"] = percentile(delaysMs, 0.99);
    state.counters["max_ms"] = percentile(delaysMs, 1.0);
}
void BM_StreamedPieceDelay(benchmark::State& state) { streamedPieceDelay(state, false); }
void BM_StreamedPieceDelayThroughAIService(benchmark::State& state) {
    streamedPieceDelay(state, true);
}
// One iteration already yields 2,000 samples. Real time is used because the main thread mostly
// waits, which CPU time would not show.
BENCHMARK(BM_StreamedPieceDelay)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedPieceDelayThroughAIService)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A stream shaped like a recorded one: role event, many content events of one to a few words
// (with umlauts, emoji and escapes), finish event, [DONE].
QByteArray recordedStream(ServerSentEventParser::Dialect dialect, qsizetype size) {
    // The doubled backslashes put JSON escapes into the stream. A real line break here would cut
    // the data line, and two would end the event.
    const char* words[] = {"Grüezi",  " mitenand",       ",",         " das",   " ist",
                           " ein",    " Test",           " 👋🏽", "\\n\\n", " «Zitat»",
                           " Straße", " \\\"quoted\\\"", " ok",       "."};
    // The fixed seed gives the same stream on every run, so results stay comparable.
    std::mt19937 random(42);
    QByteArray stream;
    // Room for the last event, which may pass the requested size, and for the closing event.
    stream.reserve(size + 1024);
    const bool anthropic = dialect == ServerSentEventParser::Dialect::anthropic;
    stream += anthropic
                  ? "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":"
                    "\"msg_01\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[]}}\n\n"
                  : "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"created\":"
                    "1760000000,\"model\":\"gpt-5.2-mini\",\"choices\":[{\"index\":0,\"delta\":{"
                    "\"role\":\"assistant\",\"content\":\"\"},\"finish_reason\":null}]}\n\n";
    while (stream.size() < size) {
        QByteArray text = words[random() % std::size(words)];
        if (random() % 3 == 0) {
            text += words[random() % std::size(words)];
        }
        stream +=
            anthropic
                ? "event: content_block_delta\ndata: {\"type\":\"content_block_delta\","
                  "\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"" +
                      text + "\"}}\n\n"
                : "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\","
                  "\"created\":1760000000,\"model\":\"gpt-5.2-mini\",\"choices\":[{\"index\":0,"
                  "\"delta\":{\"content\":\"" +
                      text + "\"},\"finish_reason\":null}]}\n\n";
    }
    stream += anthropic ? "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"
                        : "data: [DONE]\n\n";
    return stream;
}

void parseRecorded(benchmark::State& state, ServerSentEventParser::Dialect dialect) {
    const QByteArray stream = recordedStream(dialect, 10 * 1024 * 1024);
    constexpr qsizetype kRead = 16 * 1024;
    qsizetype pieces = 0;
    for (auto _ : state) {
        ServerSentEventParser parser(dialect);
        pieces = 0;
        // Slices ignore event and character boundaries, so the parser has to carry unfinished
        // input from one read to the next. 10 MiB is 640 full reads; the overshoot and closing
        // event make a short 641st, hence the min.
        for (qsizetype at = 0; at < stream.size(); at += kRead) {
            pieces +=
                parser.feed(QByteArrayView(stream).sliced(at, std::min(kRead, stream.size() - at)))
                    .size();
        }
        pieces += parser.finish().size();
        // Guards against timing a parser that missed the end of the stream.
        if (!parser.isComplete()) {
            state.SkipWithError("stream not complete");
        }
        benchmark::DoNotOptimize(pieces);
    }
    // The total over all iterations, which the library divides by the elapsed time.
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["pieces"] = double(pieces);
}

void BM_EventParserOpenAI(benchmark::State& state) {
    parseRecorded(state, ServerSentEventParser::Dialect::openAICompatible);
}
void BM_EventParserAnthropic(benchmark::State& state) {
    parseRecorded(state, ServerSentEventParser::Dialect::anthropic);
}
BENCHMARK(BM_EventParserOpenAI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventParserAnthropic)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the delay benchmarks run their event loops and timers.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
