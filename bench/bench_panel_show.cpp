// The panel's show over a history of 100,000 clips on a real X server with a window manager
// (tests/scripts/with-xvfb-openbox.sh), drawn as the program draws it on this machine: from the
// show call until the window, mapped and exposed, has drawn its first frame with the rows.
// The first show after the panel warmed up at launch is timed once, later shows (hidden for
// 200 ms before each) twenty times: the first should cost no more than the later ones.
#include "BenchDesktop.h"
#include "BenchHistory.h"
#include "XvfbBenchmarkMain.h"

#include <ClipStore.h>
#include <FloatingPanel.h>
#include <PanelModel.h>
#include <QmlPanelController.h>
#include <SceneRenderer.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace {

constexpr int kClipCount = 100000;

struct Shown {
    std::unique_ptr<BenchDesktop> desktop;
    std::unique_ptr<AppEnvironment> env;
    std::unique_ptr<QmlPanelController> controller;
};

// Runs the event loop until `done` holds (checked after every frame and every 5 ms) or
// `timeoutMilliseconds` passed; false on the timeout.
template <typename Done>
bool runUntil(QQuickWindow* window, Done done, int timeoutMilliseconds = 10000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] { if (done()) loop.quit(); });
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] { if (done()) loop.quit(); });
    QTimer::singleShot(timeoutMilliseconds, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

Shown& shown() {
    static Shown s;
    if (s.controller) return s;
    // Gone with the application, before it: the windows need it to the end.
    qAddPostRoutine([] {
        s.controller.reset();
        s.env.reset();
        s.desktop.reset();
    });
    s.desktop = std::make_unique<BenchDesktop>();
    s.env = std::make_unique<AppEnvironment>(s.desktop->parts());
    std::mt19937_64 random(7);
    fillBenchHistory(*s.env, kClipCount, random);
    s.env->store().ensureSearchIndex();
    QmlPanelController::Desktop screens;
    screens.screens = [] {
        const QRect area = QGuiApplication::primaryScreen()->geometry();
        return QList<PanelPlacement::Screen>{{area, area}};
    };
    screens.primaryScreen = [] { return 0; };
    screens.mousePosition = [] { return QGuiApplication::primaryScreen()->geometry().center(); };
    s.controller = std::make_unique<QmlPanelController>(*s.env, s.desktop->windowSystem,
                                                        s.desktop->scheduler, s.desktop->tasks,
                                                        screens);
    return s;
}

struct ShowTimes {
    double call = 0;     // inside the show call
    double exposed = 0;  // until the window is mapped and exposed
    double frame = -1;   // until its first frame with the rows where it is seen; -1: none came
};

ShowTimes timedShow(QmlPanelController& controller) {
    QQuickWindow* window = controller.window();
    ShowTimes times;
    bool drawn = false;
    QElapsedTimer timer;
    const auto frame = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
        drawn = drawn || (controller.isPanelVisible() && window->isExposed() &&
                          controller.model().items().size() >= 50);
    });
    timer.start();
    controller.showPanel();
    times.call = double(timer.nsecsElapsed()) / 1e6;
    runUntil(window, [&] { return window->isExposed(); });
    times.exposed = double(timer.nsecsElapsed()) / 1e6;
    if (runUntil(window, [&] { return drawn; })) times.frame = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(frame);
    return times;
}

void hideAndRest(QmlPanelController& controller) {
    controller.hidePanel();
    QEventLoop rest;
    QTimer::singleShot(200, &rest, &QEventLoop::quit);
    rest.exec();
}

void BM_PanelFirstShowAfterWarmUp(benchmark::State& state) {
    Shown& s = shown();
    if (!s.controller->window() ||
        !runUntil(s.controller->window(), [&] { return s.controller->isWarm(); })) {
        state.SkipWithError("the panel did not load or warm up");
        return;
    }
    for (auto _ : state) {
        const ShowTimes times = timedShow(*s.controller);
        if (times.frame < 0) {
            state.SkipWithError("no frame with the rows came");
            return;
        }
        state.SetIterationTime(times.frame / 1000.0);
        state.counters["frame_ms"] = times.frame;
        state.counters["call_ms"] = times.call;
        state.counters["exposed_ms"] = times.exposed;
        hideAndRest(*s.controller);
    }
}
BENCHMARK(BM_PanelFirstShowAfterWarmUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PanelLaterShow(benchmark::State& state) {
    Shown& s = shown();
    if (!s.controller->window() || !s.controller->isWarm()) {
        state.SkipWithError("the panel is not there");
        return;
    }
    std::vector<double> frames;
    std::vector<double> calls;
    std::vector<double> exposed;
    for (auto _ : state) {
        const ShowTimes times = timedShow(*s.controller);
        if (times.frame < 0) {
            state.SkipWithError("no frame with the rows came");
            return;
        }
        state.SetIterationTime(times.frame / 1000.0);
        frames.push_back(times.frame);
        calls.push_back(times.call);
        exposed.push_back(times.exposed);
        hideAndRest(*s.controller);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::sort(frames.begin(), frames.end());
    state.counters["frame_min_ms"] = frames.front();
    state.counters["frame_ms"] = median(frames);
    state.counters["frame_max_ms"] = frames.back();
    state.counters["call_ms"] = median(calls);
    state.counters["exposed_ms"] = median(exposed);
}
BENCHMARK(BM_PanelLaterShow)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SceneRenderer::use();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return runXvfbBenchmarks(argc, argv, "bench_panel_show");
}
