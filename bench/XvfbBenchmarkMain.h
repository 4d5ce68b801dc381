#pragma once

// The main of a benchmark that needs an X server: without DISPLAY it runs itself again under
// tests/scripts/with-xvfb.sh (a private Xvfb), then runs its benchmarks in a QGuiApplication on
// the xcb platform. `TAVRIN_XVFB_SCRIPT` is the script's path, set by the build.

#include "BenchRelaunch.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

inline int runXvfbBenchmarks(int argc, char** argv, const char* name) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return runAgainUnder(TAVRIN_XVFB_SCRIPT, argc, argv, name);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
