#pragma once

// The main of a benchmark that needs an X server: without DISPLAY it runs itself again under
// tests/scripts/with-xvfb.sh (a private Xvfb), then runs its benchmarks in a QGuiApplication on
// the xcb platform. `TAVRIN_XVFB_SCRIPT` is the script's path, set by the build.

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

inline int runXvfbBenchmarks(int argc, char** argv, const char* name) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char*> arguments{const_cast<char*>(TAVRIN_XVFB_SCRIPT), argv[0]};
        arguments.insert(arguments.end(), argv + 1, argv + argc);
        arguments.push_back(nullptr);
        ::execv(TAVRIN_XVFB_SCRIPT, arguments.data());
        std::fprintf(stderr, "%s: with-xvfb.sh: ", name);
        std::perror(nullptr);
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
