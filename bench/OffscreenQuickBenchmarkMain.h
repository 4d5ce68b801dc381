#pragma once

// The main of a benchmark of Qt Quick windows without a display: the offscreen platform, the
// software renderer and the fixed "Basic" style, as the view tests use them.

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

inline int runOffscreenQuickBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
