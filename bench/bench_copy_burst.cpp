// Main-thread stalls while another program copies texts several times a second into a long
// history. An environment on a database file of 100,000 clips (the search index built, the
// panel warmed and hidden, as after the program's start) runs on Qt's event loop; a timer
// copies a new text to the fake clipboard 4 and then 10 times a second, and the watcher takes
// each copy as it takes another program's. A stall monitor ticks every 5 ms.
//
// A watchdog thread watches the monitor's ticks: when the main thread has not ticked for more
// than a second, it dumps the main thread's stack to stderr (once per stall), resolved by
// `addr2line -Cfe bench_copy_burst` where the symbol is not exported.
//
// Reports, per rate, the copies made and stored, the ticks later than 16 ms with their times
// and the largest stall, and the load average before and after.
//
// Usage: bench_copy_burst [--seconds N] [--clips N] [--rates 4,10] [--writer thread|main]
//   (defaults: 60 s per rate, 100,000 clips, rates 4 and 10; a rate of 0 copies nothing and
//   shows what the machine's load alone makes of the ticks; `main` writes each capture on the
//   main thread, as the program did before it had a capture writer)
#include "BenchFileDesktop.h"
#include "BenchHistory.h"
#include "StallMonitor.h"

#include <AppEnvironment.h>
#include <ClipStore.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <execinfo.h>
#include <pthread.h>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

struct Options {
    int seconds = 60;
    int clips = 100000;
    QList<int> rates = {4, 10};
    bool writeOnMainThread = false;
};

Options parse(const QStringList& arguments) {
    Options options;
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        const QString& value = arguments.at(++i);
        if (name == QStringLiteral("--seconds")) {
            options.seconds = std::max(value.toInt(), 1);
        } else if (name == QStringLiteral("--clips")) {
            options.clips = std::max(value.toInt(), 1000);
        } else if (name == QStringLiteral("--rates")) {
            options.rates.clear();
            for (const QString& rate : value.split(QLatin1Char(',')))
                if (rate.toInt() >= 0) options.rates.append(rate.toInt());
        } else if (name == QStringLiteral("--writer")) {
            options.writeOnMainThread = value == QStringLiteral("main");
        }
    }
    return options;
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return "?";
    return file.readAll().trimmed();
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs on the main thread, interrupted by the watchdog's signal.
void dumpStack(int) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    static const char kHeader[] = "--- main thread's stack ---\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

// Dumps the main thread's stack when its heartbeat is older than a second, once per stall.
class Watchdog {
public:
    Watchdog() : m_mainThread(pthread_self()) {
        void* warm[1];
        backtrace(warm, 1);  // loads the unwinder now, not inside the signal handler
        std::signal(SIGUSR1, dumpStack);
        beat();
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog() {
        m_stop = true;
        m_thread.join();
    }
    void beat() { m_lastBeatNs = steadyNs(); }
    int dumps() const { return m_dumps; }

private:
    void watch() {
        qint64 dumpedFor = -1;
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const qint64 last = m_lastBeatNs;
            if (steadyNs() - last > 1'000'000'000 && dumpedFor != last) {
                dumpedFor = last;
                ++m_dumps;
                std::fprintf(stderr, "watchdog: main thread silent for %.1f s\n",
                             double(steadyNs() - last) / 1e9);
                pthread_kill(m_mainThread, SIGUSR1);
            }
        }
    }

    pthread_t m_mainThread;
    std::atomic<qint64> m_lastBeatNs{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dumps{0};
    std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    BenchFileDesktop desktop;
    QtTaskRunner captureWriter(QThread::NormalPriority);
    PanelNeighbours neighbours;

    AppEnvironmentParts parts = desktop.parts();
    parts.captureWriter = options.writeOnMainThread ? nullptr : &captureWriter;
    parts.writeDiagnostic = [](const QString& line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
    };
    auto environment = std::make_unique<AppEnvironment>(std::move(parts));
    environment->settings().setMaxItems(0);
    environment->settings().setRetentionDays(0);

    std::mt19937_64 random(7);
    QElapsedTimer filling;
    filling.start();
    fillBenchHistory(*environment, options.clips, random);
    environment->store().ensureSearchIndex();
    std::printf("history: %d clips, stored and indexed in %.1f s; captures written on the %s\n",
                options.clips, double(filling.elapsed()) / 1000.0,
                options.writeOnMainThread ? "main thread" : "capture writer");

    // The panel as the program keeps it: built, its first show rehearsed, hidden.
    PanelModel panel(*environment, neighbours, desktop.scheduler, desktop.taskRunner);
    panel.rehearseShow();
    environment->start();

    Watchdog watchdog;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { watchdog.beat(); });
    heartbeat.start();

    for (const int rate : options.rates) {
        const qint64 before = environment->store().clipCount();
        int copies = 0;
        QTimer copying;
        copying.setTimerType(Qt::PreciseTimer);
        copying.setInterval(rate > 0 ? 1000 / rate : 1000);
        QObject::connect(&copying, &QTimer::timeout, [&] {
            Clipboard::Content content;
            const QString text = QStringLiteral("Kopie %1: ").arg(copies) +
                                 benchSentence(random, 8 + int(random() % 40));
            content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), text.toUtf8());
            desktop.clipboard.copyFromOtherProgram(content);
            ++copies;
        });
        const QByteArray loadBefore = loadAverage();
        StallMonitor monitor;
        monitor.start();
        if (rate > 0) copying.start();
        QTimer::singleShot(options.seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        copying.stop();
        monitor.stop();
        // The copies still being written are stored before they are counted.
        QElapsedTimer draining;
        draining.start();
        while (environment->pendingCaptureCount() > 0 && draining.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 stored = environment->store().clipCount() - before;

        std::printf("\n%d copies a second for %d s (load average before: %s, after: %s)\n", rate,
                    options.seconds, loadBefore.constData(), loadAverage().constData());
        std::printf("copies: %d, new clips stored: %lld, monitor ticks: %d\n", copies,
                    static_cast<long long>(stored), monitor.tickCount());
        std::printf("ticks later than 16 ms: %d; largest stall: %.1f ms\n",
                    monitor.stallsOver(16.0), monitor.maxStallMs());
        for (const auto& [at, late] : monitor.stallsOverWithTimes(16.0))
            std::printf("  stall of %.1f ms at %.0f ms\n", late, at);
    }
    std::printf("\nwatchdog stack dumps: %d\n", watchdog.dumps());
    heartbeat.stop();
    return 0;
}
