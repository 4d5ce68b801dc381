// Delay of a text piece from the producer's hand-over on a background thread to the caller's
// slot on the main thread, straight from a provider's stream and through AIService (one more
// main-thread hop). A plain program: bench_ai_stream [--pieces N] [--interval-us N].

#include <AIService.h>
#include <TextPieceStream.h>

#include <FakeSettingsBackend.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Produces numbered pieces on a thread, noting when each was handed over.
class TimedProvider : public AIProviding {
public:
    // The list of send times gets its full size here, so the worker thread only writes into
    // existing elements and the vector never reallocates while the main thread reads from it.
    TimedProvider(int pieces, std::chrono::microseconds interval)
        : m_pieces(pieces), m_interval(interval), m_sentAt(pieces) {}
    ~TimedProvider() override {
        // The worker uses this object's members, so it has to end before they are destroyed;
        // destroying a std::thread that is still joinable would also terminate the program.
        if (m_worker.joinable()) m_worker.join();
    }

    std::optional<QString> unavailabilityReason() const override { return std::nullopt; }
    std::unique_ptr<TextPieceStream> stream(const QString&, const QString&) override {
        auto [stream, producer] = TextPieceStream::create();
        // A second call waits for the previous worker: assigning to a joinable std::thread
        // terminates the program, and both runs write the same send times.
        if (m_worker.joinable()) m_worker.join();
        m_worker = std::thread([this, producer = producer] {
            for (int i = 0; i < m_pieces; ++i) {
                std::this_thread::sleep_for(m_interval);
                // Stored before the yield, so the time is in place by the time the receiver looks
                // it up by the piece's number.
                m_sentAt[i] = Clock::now();
                producer.yield(QString::number(i));
            }
            producer.finish();
        });
        return std::move(stream);
    }
    Clock::time_point sentAt(int i) const { return m_sentAt[i]; }

private:
    int m_pieces;
    std::chrono::microseconds m_interval;
    std::vector<Clock::time_point> m_sentAt;
    std::thread m_worker;
};

void report(const char* name, std::vector<double> delays) {
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) {
        // Cutting off the fraction gives the index, capped at the last element: with 2,000 delays
        // the median reads index 1000 and p99 index 1980.
        return delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))];
    };
    std::printf("%-22s pieces %zu  median %.3f ms  p99 %.3f ms  max %.3f ms\n", name,
                delays.size(), at(0.5), at(0.99), delays.back());
}

std::vector<double> run(TimedProvider& provider, std::unique_ptr<TextPieceStream> stream) {
    std::vector<double> delays;
    bool done = false;
    QObject::connect(stream.get(), &TextPieceStream::piece, [&](const QString& text) {
        const auto delay = Clock::now() - provider.sentAt(text.toInt());
        delays.push_back(std::chrono::duration<double, std::milli>(delay).count());
    });
    QObject::connect(stream.get(), &TextPieceStream::finished, [&] { done = true; });
    // The flag is set by a slot that runs inside processEvents, so the loop sleeps until events
    // arrive and looks again after each batch.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return delays;
}

}  // namespace

int main(int argc, char** argv) {
    // With the defaults a pass sleeps at least 2,000 × 2 ms = 4 s, and there are two passes.
    int pieces = 2000;
    int intervalUs = 2000;
    // Arguments are read in pairs; a last flag without a value is ignored, and an unknown flag is
    // skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pieces") == 0) pieces = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--interval-us") == 0) intervalUs = std::atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
    TimedProvider provider(pieces, std::chrono::microseconds(intervalUs));

    report("provider stream", run(provider, provider.stream({}, {})));

    FakeSettingsBackend settings;
    AIService service(settings, AIService::Providers{&provider, nullptr, nullptr});
    service.setProvider(AIProviderKind::local);
    report("through AIService", run(provider, service.stream(QStringLiteral("P"), {}, false)));
    return 0;
}
