// The library window's first show with 200 boards (in 20 groups, the first board holding 50
// items): a new controller's show(), timed until the window has drawn its first frame
// (software renderer, offscreen). The first iteration is the program's real first show (QML
// compiled from the resource, types registered); `first_ms` reports it, the later iterations
// (engine and window made anew, the compiled QML kept) give the median.
#include "BenchDesktop.h"
#include "OffscreenQuickBenchmarkMain.h"

#include <BoardStore.h>
#include <ClipItem.h>
#include <QmlLibraryController.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Graph {
    BenchDesktop desktop;
    std::unique_ptr<AppEnvironment> env;

    Graph() {
        env = std::make_unique<AppEnvironment>(desktop.parts());
        BoardStore& boards = env->boardStore();
        std::vector<qint64> groups;
        for (int g = 0; g < 20; ++g) {
            groups.push_back(*boards.createGroup(QStringLiteral("Gruppe %1").arg(g + 1)).id);
        }
        for (int b = 0; b < 200; ++b) {
            const Board board = boards.createBoard(QStringLiteral("Board %1").arg(b + 1),
                                                   QStringLiteral("#42A5F5"), std::nullopt,
                                                   b % 17 == 5);
            if (b % 3 != 0) boards.moveBoardToGroup(*board.id, groups[b % groups.size()]);
            if (b == 0) {
                for (int i = 0; i < 50; ++i) {
                    ClipItem clip;
                    clip.kind = ClipItemKind::text;
                    clip.plainText = QStringLiteral("Textbaustein %1 mit {{vorname}}").arg(i);
                    clip.byteSize = clip.plainText->toUtf8().size();
                    clip.createdAt = QDateTime::currentDateTimeUtc();
                    boards.insertItemAtTop(clip, *board.id, std::nullopt);
                }
            }
        }
    }
};

void BM_LibraryFirstShow(benchmark::State& state) {
    Graph g;
    std::vector<double> times;
    for (auto _ : state) {
        QmlLibraryController::Desktop desktop;
        desktop.screens = [] { return QList<QRect>{QRect(0, 0, 1600, 1000)}; };
        QmlLibraryController controller(*g.env, g.desktop.clipboard, g.desktop.scheduler,
                                        g.desktop.tasks, {}, desktop);
        QElapsedTimer timer;
        timer.start();
        controller.show();
        if (controller.window() == nullptr) {
            state.SkipWithError("the library's QML did not load");
            return;
        }
        QEventLoop loop;
        QObject::connect(controller.window(), &QQuickWindow::frameSwapped, &loop,
                         &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1000.0);
        times.push_back(elapsed);
        controller.window()->close();
    }
    state.counters["first_ms"] = times.front();
    std::vector<double> later(times.begin() + 1, times.end());
    std::sort(later.begin(), later.end());
    state.counters["later_median_ms"] = later.empty() ? 0 : later[later.size() / 2];
}
BENCHMARK(BM_LibraryFirstShow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return runOffscreenQuickBenchmarks(argc, argv);
}
