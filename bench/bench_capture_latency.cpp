// From another program's copy to the clip's row in the history, on a real X server: xclip (its
// own process) takes the clipboard with a short text not seen before, and the clock runs until
// the clip is stored. The chain is the program's own: the clipboard watcher over QtClipboard
// (polling every 0.2 s as the program does), the clip made from the capture, the save queue and
// the store on a database file.
//
// The copy's moment is when the X server announces the new owner (an XFixes selection event,
// received on a connection and thread of the bench's own), so xclip's start-up is not counted.
// Counters over the iterations: min_ms, median_ms, max_ms; and the medians of its parts:
// seen_median_ms from the copy until the watcher saw the change, read_median_ms from then until
// the content was read and captured, store_median_ms from the capture until the row was stored
// (the clip made, the database's write and sync; on a busy disk the largest part). Without
// DISPLAY the program starts itself again on a private Xvfb (tests/scripts/with-xvfb.sh).
#include <CaptureSaveQueue.h>
#include <ClipItemFactory.h>
#include <PasteboardWatcher.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>

#include <AppDatabase.h>
#include <ClipStore.h>
#include <ContentCipher.h>
#include <QtScheduler.h>

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include "XvfbBenchmarkMain.h"
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The program's poll interval (AppEnvironment::kPollInterval).
constexpr double kPollSeconds = 0.2;

// Notes the moment of every change of the CLIPBOARD selection's owner, as the X server reports
// it, on a thread with a connection of its own.
class OwnerChangeClock {
public:
    OwnerChangeClock() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection) != 0) {
            return;
        }
        const xcb_query_extension_reply_t* xfixes =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes == nullptr || xfixes->present == 0) {
            return;
        }
        std::free(xcb_xfixes_query_version_reply(
            m_connection,
            xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION,
                                     XCB_XFIXES_MINOR_VERSION),
            nullptr));
        m_notifyEvent = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        const char name[] = "CLIPBOARD";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, sizeof(name) - 1, name), nullptr);
        if (atom == nullptr) {
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_xfixes_select_selection_input(m_connection, root, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(atom);
        xcb_flush(m_connection);
        m_ready = true;
        m_thread = std::thread([this] { run(); });
    }

    ~OwnerChangeClock() {
        if (m_thread.joinable()) {
            // Wakes the blocked wait: shutting the socket down ends xcb_wait_for_event.
            ::shutdown(xcb_get_file_descriptor(m_connection), SHUT_RDWR);
            m_thread.join();
        }
        xcb_disconnect(m_connection);
    }

    bool isReady() const { return m_ready; }
    int changes() const { return m_changes.load(); }
    // The moment of the latest change.
    Clock::time_point latest() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latest;
    }

private:
    void run() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const Clock::time_point now = Clock::now();
            if ((event->response_type & 0x7f) == m_notifyEvent) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_latest = now;
                }
                ++m_changes;
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    quint8 m_notifyEvent = 0;
    bool m_ready = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    Clock::time_point m_latest;
    std::atomic<int> m_changes{0};
};

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void copyToStoredRow(benchmark::State& state) {
    OwnerChangeClock ownerChanges;
    if (!ownerChanges.isReady()) {
        state.SkipWithError("no XFixes on the display");
        return;
    }
    QTemporaryDir folder;
    AppDatabase database =
        AppDatabase::openFile(QDir(folder.path()).filePath(QStringLiteral("tavrin.sqlite")));
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    QtScheduler scheduler;
    CaptureSaveQueue saves(scheduler, [&](const ClipItem& item) { return store.insert(item); },
                           CaptureSaveQueue::Callbacks{});

    QtClipboard clipboard;
    X11WindowSystem windows;
    QEventLoop* waiting = nullptr;
    Clock::time_point storedAt;
    Clock::time_point seenAt;
    Clock::time_point capturedAt;
    int stored = 0;
    PasteboardWatcher watcher(
        clipboard, windows,
        // Asked once, when the watcher sees the change.
        [&] {
            seenAt = Clock::now();
            return SensitiveContentPolicy();
        },
        [&](const CapturedContent& content) {
            capturedAt = Clock::now();
            std::optional<ClipItem> item =
                makeClipItem(content, QDateTime::currentDateTimeUtc());
            if (!item) {
                return;
            }
            saves.add(std::move(*item), [&](const ClipItem&) {
                storedAt = Clock::now();
                ++stored;
                if (waiting != nullptr) {
                    waiting->quit();
                }
            });
        });
    watcher.startPolling(kPollSeconds);

    std::vector<std::unique_ptr<QProcess>> owners;
    std::vector<double> latencies;
    std::vector<double> seen;    // from the copy until the watcher saw the change
    std::vector<double> reads;   // from then until the content was captured
    std::vector<double> stores;  // from the capture until the row was stored
    int copy = 0;
    for (auto _ : state) {
        const int changesBefore = ownerChanges.changes();
        const int storedBefore = stored;
        auto xclip = std::make_unique<QProcess>();
        xclip->setStandardOutputFile(QProcess::nullDevice());
        xclip->setStandardErrorFile(QProcess::nullDevice());
        xclip->start(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                                QStringLiteral("clipboard"),
                                                QStringLiteral("-quiet")});
        xclip->write(QStringLiteral("Latenzprobe Nr. %1 für die Ablage").arg(++copy).toUtf8());
        xclip->closeWriteChannel();
        owners.push_back(std::move(xclip));

        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        if (stored == storedBefore) {
            loop.exec();
        }
        waiting = nullptr;
        // The bench's own connection may hear of the change a moment after the program.
        for (int i = 0; i < 1000 && ownerChanges.changes() == changesBefore; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stored == storedBefore || ownerChanges.changes() == changesBefore) {
            state.SkipWithError("the copy was not stored within 5 s");
            break;
        }
        const double total = milliseconds(storedAt - ownerChanges.latest());
        state.SetIterationTime(std::max(total, 0.0) / 1000.0);
        latencies.push_back(total);
        seen.push_back(milliseconds(seenAt - ownerChanges.latest()));
        reads.push_back(milliseconds(capturedAt - seenAt));
        stores.push_back(milliseconds(storedAt - capturedAt));

        // Between copies, as a user would pause: lets the earlier owner exit and keeps a copy
        // from landing right after a poll on every round.
        state.PauseTiming();
        QEventLoop pause;
        QTimer::singleShot(50 + (copy * 37) % 200, &pause, &QEventLoop::quit);
        pause.exec();
        state.ResumeTiming();
    }
    for (const auto& owner : owners) {
        owner->kill();
        owner->waitForFinished(2000);
    }
    if (!latencies.empty()) {
        state.counters["min_ms"] = *std::min_element(latencies.begin(), latencies.end());
        state.counters["median_ms"] = median(latencies);
        state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
        state.counters["seen_median_ms"] = median(seen);
        state.counters["read_median_ms"] = median(reads);
        state.counters["store_median_ms"] = median(stores);
    }
}

BENCHMARK(copyToStoredRow)
    ->Name("BM_CaptureCopyToStoredRow")
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runXvfbBenchmarks(argc, argv, "bench_capture_latency");
}
