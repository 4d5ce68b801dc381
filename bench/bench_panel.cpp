// Panel figures over a history of 100,000 clips (and a few boards): opening the panel (reset,
// the first history page, the first 50 rows read through every role), one keystroke in the
// search field (the list rebuilt for the new query, rows and selection published), and the
// same keystroke in the panel's window until its views have drawn the new rows.
#include "BenchDesktop.h"
#include "BenchHistory.h"
#include "OffscreenQuickBenchmarkMain.h"

#include <BoardStore.h>
#include <ClipStore.h>
#include <RecordCodec.h>

#include <PanelListModel.h>
#include <PanelModel.h>
#include <PanelNeighbours.h>
#include <FloatingPanel.h>
#include <QmlPanelController.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kClipCount = 100000;

struct Graph : BenchDesktop {
    PanelNeighbours neighbours;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<PanelModel> panel;
};

Graph& graph() {
    static std::unique_ptr<Graph> g;
    if (g) return *g;
    g = std::make_unique<Graph>();
    AppEnvironmentParts p = g->parts();
    g->env = std::make_unique<AppEnvironment>(std::move(p));
    ClipStore& store = g->env->store();
    std::mt19937_64 random(7);
    fillBenchHistory(*g->env, kClipCount, random);
    BoardStore& boards = g->env->boardStore();
    for (int b = 0; b < 10; ++b) {
        const Board board = boards.createBoard(QStringLiteral("Board %1").arg(b),
                                               QStringLiteral("#336699"), std::nullopt, false);
        for (int i = 0; i < 30; ++i) boards.addTextItem(benchSentence(random, 12), std::nullopt, *board.id);
    }
    g->panel = std::make_unique<PanelModel>(*g->env, g->neighbours, g->scheduler, g->tasks);
    store.ensureSearchIndex();
    return *g;
}

void readFirstRows(PanelListModel& list, int count) {
    const QList<int> roles = list.roleNames().keys();
    for (int row = 0; row < std::min(count, list.rowCount()); ++row) {
        const QModelIndex index = list.index(row);
        for (int role : roles) benchmark::DoNotOptimize(list.data(index, role));
    }
}

// Opening the panel: reset for the show and the first 50 rows read through every role.
void BM_PanelOpenFirst50Rows(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) {
        g.panel->resetForShow();
        readFirstRows(*g.panel->listModel(), 50);
        g.scheduler.runAll();
    }
    state.counters["rows"] = g.panel->listModel()->rowCount();
}
BENCHMARK(BM_PanelOpenFirst50Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke: the query grows by a letter (history and board search, rows published,
// selection set, the first 50 rows read).
void BM_PanelKeystroke(benchmark::State& state) {
    Graph& g = graph();
    g.panel->resetForShow();
    const QStringList queries = {QStringLiteral("r"), QStringLiteral("re"),
                                 QStringLiteral("rec"), QStringLiteral("rech"),
                                 QStringLiteral("rechn"), QStringLiteral("rechnung4")};
    int i = 0;
    for (auto _ : state) {
        g.panel->setQuery(queries[i++ % queries.size()]);
        readFirstRows(*g.panel->listModel(), 50);
    }
    g.scheduler.runAll();
    state.counters["rows"] = g.panel->listModel()->rowCount();
}
BENCHMARK(BM_PanelKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The keystroke in the panel's window (software renderer, offscreen): the query set as the
// search field sets it, timed until the window has drawn the frame that shows the new rows.
// Counters: `set_cpu_ms`, the main thread's time inside the keystroke itself (search, rows,
// and the views' bindings and delegates); `frame_cpu_ms`, its time from there to the drawn
// frame (layout, polish, drawing by the software renderer); `frames`, the frames drawn
// per keystroke until the window has been idle for 100 ms (the first one and the frames of
// the views' own animations); `later_frame_cpu_ms`, the main thread's time per later frame.
void BM_PanelKeystrokeDrawn(benchmark::State& state) {
    Graph& g = graph();
    QmlPanelController::Desktop desktop;
    desktop.screens = [] {
        return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
    };
    desktop.primaryScreen = [] { return 0; };
    desktop.mousePosition = [] { return QPoint(800, 500); };
    QmlPanelController controller(*g.env, g.windowSystem, g.scheduler, g.tasks, desktop);
    if (!controller.window()) {
        state.SkipWithError("the panel's QML did not load");
        return;
    }
    int frames = 0;
    QObject::connect(controller.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    // Runs the event loop (sleeping while there is nothing to do) until `frames` reaches
    // `count`, or until no frame came for `quietMilliseconds` when `count` is 0.
    auto runFrames = [&](int count, int quietMilliseconds) {
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        quiet.setInterval(count ? 5000 : quietMilliseconds);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto connection =
            QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &loop, [&] {
                if (count && frames >= count) loop.quit();
                if (!count) quiet.start();
            });
        quiet.start();
        if (!count || frames < count) loop.exec();
        QObject::disconnect(connection);
    };
    auto threadMilliseconds = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
    };
    controller.showPanel();
    runFrames(1, 0);
    runFrames(0, 100);

    const QStringList queries = {QStringLiteral("r"), QStringLiteral("re"),
                                 QStringLiteral("rec"), QStringLiteral("rech"),
                                 QStringLiteral("rechn"), QStringLiteral("rechnung4")};
    std::vector<double> toFrame;
    std::vector<double> setCpu;
    std::vector<double> frameCpu;
    double laterCpu = 0;
    int laterFrames = 0;
    int maxFrames = 0;
    int i = 0;
    for (auto _ : state) {
        frames = 0;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = threadMilliseconds();
        controller.model().setQuery(queries[i++ % queries.size()]);
        const double cpuSet = threadMilliseconds();
        setCpu.push_back(cpuSet - cpuBefore);
        runFrames(1, 0);
        frameCpu.push_back(threadMilliseconds() - cpuSet);
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1000.0);
        toFrame.push_back(elapsed);
        const double cpuAfterFirst = threadMilliseconds();
        runFrames(0, 100);
        laterCpu += threadMilliseconds() - cpuAfterFirst;
        laterFrames += frames - 1;
        maxFrames = std::max(maxFrames, frames);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["median_ms"] = median(toFrame);
    state.counters["set_cpu_ms"] = median(setCpu);
    state.counters["frame_cpu_ms"] = median(frameCpu);
    state.counters["frames"] = maxFrames;
    state.counters["later_frame_cpu_ms"] = laterFrames ? laterCpu / laterFrames : 0;
    controller.hidePanel();
}
BENCHMARK(BM_PanelKeystrokeDrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    return runOffscreenQuickBenchmarks(argc, argv);
}
