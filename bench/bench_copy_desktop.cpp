// Main-thread stalls while another program copies texts several times a second, with the
// program's real tray icon and windows on a real X server with a tray host
// (tests/scripts/with-tray.sh, started by the benchmark itself when DISPLAY is not set).
//
// The environment runs over a database file of N clips (the search index built) on the X
// clipboard, with the tray icon and its menu, the panel made and warmed up as at the program's
// start, and the settings and library windows shown once and closed (hidden, as after a user
// looked at them). A terminal (xterm) is the program in front, as the copies' source, and the
// trust check for synthetic input runs every two seconds on the real display, as in the program.
// Another program (xclip, started from a thread of its own) copies a new text 4 and then 10
// times a second; a stall monitor on the main thread ticks every 5 ms.
//
// Reports the main thread's processor time a second without copies, then, per rate, the copies
// made and stored, the time the main thread spent in each question to the X server a copy asks
// (the front application) and in the trust checks (their round trips among it), the ticks later than 16 ms with their times, how much of each the main thread
// spent working, was held by itself and waited for a processor (a stall the machine's other work
// made, not the program's), the largest stall, and the main thread's processor time per copy
// beyond that of the same time without copies (the figure a loaded machine disturbs least).
//
// Usage: bench_copy_desktop [--seconds N] [--clips N] [--rates 4,10]
//   (defaults: 15 s per rate, 100,000 clips, rates 4 and 10)
#include "BenchFileDesktop.h"
#include "BenchHistory.h"
#include "BenchRelaunch.h"
#include "StallMonitor.h"

#include <AppEnvironment.h>
#include <ClipStore.h>
#include <HiddenFieldsClipboardGate.h>
#include <QmlLibraryController.h>
#include <QmlPanelController.h>
#include <SceneRenderer.h>
#include <SettingsStore.h>
#include <SettingsWindowController.h>
#include <TrayController.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XTestSyntheticInput.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace {

struct Options {
    int seconds = 15;
    int clips = 100000;
    QList<int> rates = {4, 10};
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
                if (rate.toInt() > 0) options.rates.append(rate.toInt());
        }
    }
    return options;
}

// Runs the event loop until `done` holds or `milliseconds` passed; false on the timeout.
// The event loop sleeps in between, as the program's does.
template <typename Done>
bool runUntil(Done done, int milliseconds) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

void runFor(int milliseconds) {
    runUntil([] { return false; }, milliseconds);
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Another program's copies: one xclip per text, which owns the clipboard until the next one
// takes it.
class OutsideCopier {
public:
    OutsideCopier(int rate, int seconds) {
        m_thread = std::thread([this, rate, seconds] {
            const auto interval = std::chrono::microseconds(1'000'000 / rate);
            auto next = std::chrono::steady_clock::now();
            const auto end = next + std::chrono::seconds(seconds);
            while (!m_stop && next < end) {
                std::this_thread::sleep_until(next);
                next += interval;
                FILE* xclip = ::popen("xclip -selection clipboard -i", "w");
                if (xclip == nullptr) continue;
                std::fprintf(xclip, "Kopie %d von außen: der Text ist jedes Mal ein anderer",
                             m_copies.load());
                ::pclose(xclip);
                ++m_copies;
            }
            m_done = true;
        });
    }
    ~OutsideCopier() {
        m_stop = true;
        m_thread.join();
    }
    bool done() const { return m_done; }
    int copies() const { return m_copies; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<int> m_copies{0};
};

// The wall-clock times of the calls of one kind on the main thread, in microseconds.
class CallTimes {
public:
    template <typename Call>
    auto time(Call call) {
        QElapsedTimer clock;
        clock.start();
        auto result = call();
        m_times.push_back(double(clock.nsecsElapsed()) / 1000.0);
        return result;
    }
    void clear() { m_times.clear(); }
    QString summary() const {
        if (m_times.empty()) return QStringLiteral("none");
        std::vector<double> sorted = m_times;
        std::sort(sorted.begin(), sorted.end());
        const double total = std::accumulate(sorted.cbegin(), sorted.cend(), 0.0);
        return QStringLiteral("%1 calls, median %2 us, largest %3 us, %4 ms in all")
            .arg(sorted.size())
            .arg(sorted[sorted.size() / 2], 0, 'f', 0)
            .arg(sorted.back(), 0, 'f', 0)
            .arg(total / 1000.0, 0, 'f', 1);
    }

private:
    std::vector<double> m_times;
};

// The program's window system, each question for the front application timed.
class TimedWindowSystem : public WindowSystem {
public:
    explicit TimedWindowSystem(WindowSystem& inner) : m_inner(inner) {}
    std::optional<Application> frontmostApplication() const override {
        return frontQuestions.time([&] { return m_inner.frontmostApplication(); });
    }
    std::optional<Application> applicationOf(const WindowHandle& window) const override {
        return m_inner.applicationOf(window);
    }
    std::optional<WindowHandle> frontmostWindow() const override {
        return m_inner.frontmostWindow();
    }
    bool activate(const WindowHandle& window) override { return m_inner.activate(window); }

    mutable CallTimes frontQuestions;

private:
    WindowSystem& m_inner;
};

// The program's synthetic input, each trust check timed.
class TimedSyntheticInput : public SyntheticInput {
public:
    explicit TimedSyntheticInput(SyntheticInput& inner) : m_inner(inner) {}
    bool isTrusted() const override {
        return trustChecks.time([&] { return m_inner.isTrusted(); });
    }
    bool postPasteKeystroke(PasteKeystroke keystroke) override {
        return m_inner.postPasteKeystroke(keystroke);
    }

    mutable CallTimes trustChecks;

private:
    SyntheticInput& m_inner;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return runAgainUnder(TAVRIN_TRAY_SCRIPT, argc, argv, "bench_copy_desktop");
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    SceneRenderer::use();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const Options options = parse(app.arguments());

    // As in the program: before the first window.
    HiddenFieldsClipboardGate hiddenFieldsGate;
    QtClipboard clipboard;
    X11WindowSystem x11WindowSystem;
    TimedWindowSystem windowSystem(x11WindowSystem);
    XTestSyntheticInput xtestSyntheticInput;
    TimedSyntheticInput syntheticInput(xtestSyntheticInput);
    BenchFileDesktop desktop;
    QtTaskRunner captureWriter(QThread::NormalPriority);

    AppEnvironmentParts parts = desktop.parts();
    parts.clipboard = &clipboard;
    parts.windowSystem = &windowSystem;
    parts.syntheticInput = &syntheticInput;
    parts.captureWriter = &captureWriter;
    parts.writeDiagnostic = [](const QString& line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
    };
    parts.makePanelController = [&](AppEnvironment& environment) {
        return std::make_unique<QmlPanelController>(environment, windowSystem, desktop.scheduler,
                                                    desktop.taskRunner);
    };
    parts.makeLibraryController = [&](AppEnvironment& environment) {
        return std::make_unique<QmlLibraryController>(environment, clipboard, desktop.scheduler,
                                                      desktop.taskRunner);
    };
    auto environment = std::make_unique<AppEnvironment>(std::move(parts));
    environment->settings().setMaxItems(0);
    environment->settings().setRetentionDays(0);

    std::mt19937_64 random(7);
    QElapsedTimer filling;
    filling.start();
    fillBenchHistory(*environment, options.clips, random);
    environment->store().ensureSearchIndex();
    std::printf("history: %d clips, stored and indexed in %.1f s\n", options.clips,
                double(filling.elapsed()) / 1000.0);

    if (!runUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) {
        std::fprintf(stderr, "bench_copy_desktop: no tray on this display\n");
        return 1;
    }
    SettingsWindowController settingsWindow(*environment, nullptr);
    TrayController tray(*environment, windowSystem, nullptr,
                        {[&] { settingsWindow.show(); }, {}, {}});
    tray.show();
    environment->start();

    // The windows as after some use: the panel warmed up, settings and library seen and closed.
    environment->panelController();
    settingsWindow.show();
    QmlLibraryController& library =
        static_cast<QmlLibraryController&>(environment->libraryController());
    library.show();
    runUntil([&] { return settingsWindow.window() && settingsWindow.window()->isExposed() &&
                          library.window() && library.window()->isExposed(); },
             10000);
    runFor(1000);
    settingsWindow.window()->close();
    library.window()->close();
    runFor(3000);
    int textFields = 0;
    std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
        textFields += item->metaObject()->indexOfSlot("q_canPasteChanged()") >= 0;
        for (QQuickItem* child : item->childItems()) count(child);
    };
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && !quick->isVisible())
            count(quick->contentItem());
    }
    std::printf("text fields in hidden windows: %d\n", textFields);

    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sleep 100000")});
    const bool terminalInFront = runUntil(
        [&] {
            const auto front = windowSystem.frontmostApplication();
            return front && front->identifier == QStringLiteral("XTerm");
        },
        10000);
    std::printf("in front: %s\n", terminalInFront ? "xterm" : "no window (xterm did not come)");
    runFor(1000);

    // What the main thread spends with no copies (the stall monitor's own ticks among it), per
    // second: taken off the copies' figures.
    double idleCpuMsPerSecond = 0;
    {
        StallMonitor monitor;
        monitor.start();
        const double cpuBefore = threadCpuMs();
        QElapsedTimer idle;
        idle.start();
        runFor(5000);
        idleCpuMsPerSecond = (threadCpuMs() - cpuBefore) / (double(idle.elapsed()) / 1000.0);
        monitor.stop();
        std::printf("no copies: main thread CPU %.1f ms a second; ticks later than 16 ms: %d, "
                    "largest stall %.1f ms\n",
                    idleCpuMsPerSecond, monitor.stallsOver(16.0), monitor.maxStallMs());
    }

    for (const int rate : options.rates) {
        const qint64 before = environment->store().clipCount();
        windowSystem.frontQuestions.clear();
        syntheticInput.trustChecks.clear();
        StallMonitor monitor;
        monitor.start();
        const double cpuBefore = threadCpuMs();
        QElapsedTimer copying;
        copying.start();
        int copies = 0;
        {
            OutsideCopier copier(rate, options.seconds);
            runUntil([&] { return copier.done(); }, options.seconds * 1000 + 10000);
            copies = copier.copies();
        }
        runFor(500);  // the last copy lands
        monitor.stop();
        const double cpu = threadCpuMs() - cpuBefore;
        const double beyondIdle =
            cpu - idleCpuMsPerSecond * (double(copying.elapsed()) / 1000.0);
        runUntil([&] { return environment->pendingCaptureCount() == 0; }, 30000);
        const qint64 stored = environment->store().clipCount() - before;

        std::printf("\n%d copies a second for %d s\n", rate, options.seconds);
        std::printf("copies: %d, new clips stored: %lld, monitor ticks: %d\n", copies,
                    static_cast<long long>(stored), monitor.tickCount());
        std::printf("main thread CPU: %.0f ms; beyond the idle rate %.2f ms per copy\n", cpu,
                    copies > 0 ? beyondIdle / copies : 0.0);
        std::printf("ticks later than 16 ms: %d; largest stall: %.1f ms, of it held by the "
                    "main thread itself (not waiting for a processor) at most %.1f ms, busy at "
                    "most %.1f ms\n",
                    monitor.stallsOver(16.0), monitor.maxStallMs(), monitor.maxHeldMs(),
                    monitor.maxBusyMs());
        std::printf("front application asked: %s\n",
                    qPrintable(windowSystem.frontQuestions.summary()));
        std::printf("trust checks: %s\n", qPrintable(syntheticInput.trustChecks.summary()));
        size_t index = 0;
        for (const auto& [at, late] : monitor.stallsOverWithTimes(16.0)) {
            const double held = monitor.heldBeforeStallMs(16.0, index);
            std::printf("  stall of %.1f ms at %.0f ms: %.1f ms of it busy, %.1f ms held by the "
                        "main thread, %.1f ms waiting for a processor\n",
                        late, at, monitor.busyBeforeStallMs(16.0, index), held, late - held);
            ++index;
        }
    }
    // Ends as the program does, without giving memory back piece by piece; the X server goes
    // with the script.
    terminal.kill();
    std::fflush(nullptr);
    std::_Exit(0);
}
