// A copy far larger than the history takes, read the way the clipboard watcher reads it
// (QtClipboard::readBounded with the watcher's limits), and the way a paste takes its snapshot
// of the clipboard (with snapshotFormatLimits()), from another program (xclip) on a real X
// server. Figures per copy:
//   max_stall_ms      the longest the main thread's event loop went without running a 1 ms
//                     timer, from the copy until the read answered (target: at most 50 ms);
//   peak_rss_MiB      the rise of the process's peak resident memory over the same time
//                     (target for 200 MB: at most 64 MB, for the snapshot too, whose limit
//                     per format is 50 MiB);
//   idle_stall_ms     the same as max_stall_ms over as long a time without a read: what the
//                     machine's load alone costs (on a busy machine a stall above 50 ms that
//                     idle_stall_ms matches is the load, not the read);
//   refused           1 when the read gave the copy up as over the limit;
//   the time          from the copy until the read answered (the copy refused or read).
// Counters are the worst over the iterations. Without DISPLAY the program starts itself again
// on a private Xvfb (tests/scripts/with-xvfb.sh).
#include <PasteboardSnapshot.h>
#include <PasteboardWatcher.h>
#include <linux/QtClipboard.h>

#include <ResidentMemory.h>
#include <XclipOwner.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include "XvfbBenchmarkMain.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Runs `loop` with a 1 ms timer until it quits; the longest time between two ticks.
qint64 longestTickGap(QEventLoop& loop) {
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(1);
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start();
    loop.exec();
    return std::max(longestGap, sinceTick.elapsed());
}

void readCopyOfSize(benchmark::State& state, const Clipboard::FormatLimits& (*limits)()) {
    const qint64 size = state.range(0);
    QtClipboard clipboard;
    qint64 worstStallMs = 0;
    qint64 worstIdleStallMs = 0;
    qint64 worstGrowth = 0;
    bool refused = false;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 changes = clipboard.changeCount();
        const std::unique_ptr<XclipOwner> owner = XclipOwner::servingLetters(size);
        if (!owner || !owner->isReady() ||
            !runEventsUntil([&] { return clipboard.changeCount() > changes; }, 5000)) {
            state.SkipWithError("xclip did not take the clipboard");
            return;
        }
        const qint64 before = ResidentMemory::currentBytes();
        ResidentMemory::resetPeak();
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        QEventLoop reading;
        clipboard.readBounded(limits(),
                              [&](const Clipboard::Content& content) {
                                  refused = !content.overLimitTypes.isEmpty();
                                  reading.quit();
                              });
        const qint64 stall = longestTickGap(reading);
        const qint64 elapsed = clock.nsecsElapsed();
        state.SetIterationTime(static_cast<double>(elapsed) / 1e9);

        state.PauseTiming();
        worstStallMs = std::max(worstStallMs, stall);
        worstGrowth = std::max(worstGrowth, ResidentMemory::peakBytes() - before);
        // The same time with nothing to do: what the machine's load alone costs the loop.
        QEventLoop idle;
        QTimer::singleShot(static_cast<int>(elapsed / 1'000'000) + 1, &idle, &QEventLoop::quit);
        worstIdleStallMs = std::max(worstIdleStallMs, longestTickGap(idle));
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = static_cast<double>(worstStallMs);
    state.counters["idle_stall_ms"] = static_cast<double>(worstIdleStallMs);
    state.counters["peak_rss_MiB"] = static_cast<double>(worstGrowth) / (1 << 20);
    state.counters["refused"] = refused ? 1 : 0;
}

// 200 MB: far over the 10 MiB text limit; 10 MiB: the largest text the history takes.
BENCHMARK_CAPTURE(readCopyOfSize, watcher, &PasteboardWatcher::captureFormatLimits)
    ->Name("BM_ClipboardCopyRead")
    ->Arg(200'000'000)
    ->Arg(10 * 1024 * 1024)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The snapshot a paste takes while another program holds a 200 MB copy.
BENCHMARK_CAPTURE(readCopyOfSize, snapshot, &snapshotFormatLimits)
    ->Name("BM_PasteSnapshotRead")
    ->Arg(200'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runXvfbBenchmarks(argc, argv, "bench_clipboard_large_copy");
}
