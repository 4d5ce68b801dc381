#pragma once

// Settings Qt Quick reads once per program, for tests of QML views. Link
// tavrin_test_support_quick.

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QString>

// Windows are drawn by the software renderer, so that tests need no GPU or GL driver. Takes
// effect only before the application is made: pass it to QtApplicationEnvironment as
// `beforeApplication`.
inline void useSoftwareQuickRenderer() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// The Basic controls style, the one the program uses; set once, before the first view imports
// Qt Quick Controls. Later calls do nothing.
inline void useBasicControlsStyle() {
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    (void)styled;
}

#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

// The first item below `parent` (depth first) whose objectName is `name`; null when none is.
inline QQuickItem* findItemNamed(QQuickItem* parent, const QString& name) {
    for (QQuickItem* child : parent->childItems()) {
        if (child->objectName() == name) {
            return child;
        }
        if (QQuickItem* found = findItemNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Runs the event loop for at least `milliseconds`, so that the bindings, layouts and short timers
// of a view have run.
inline void runEventLoopFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    } while (timer.elapsed() < milliseconds);
}

// The centre of `target` in `window`'s coordinates, taken once the window has drawn its next
// frame: rows a view rebuilds or lays out anew have their places only then, so a click placed
// at once can land where an item was a moment ago.
inline QPoint centreAfterNextFrame(QQuickWindow* window, QQuickItem* target) {
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    EXPECT_TRUE(frames.wait(5'000));
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
}

// The number of different colours in `image`, on a grid of 4 px: one for an empty or never drawn
// window, many for drawn content with text.
inline int colourCount(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

#ifdef TAVRIN_TEST_ARTIFACTS_DIR
// Keeps a picture of the window as a test artifact `fileName`; the path written, or an empty
// string when nothing could be grabbed or saved.
inline QString keepWindowPicture(QQuickWindow* window, const QString& fileName) {
    const QImage picture = window->grabWindow();
    if (picture.isNull()) return {};
    const QString folder = QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!picture.save(path)) return {};
    std::printf("Tavrin: screenshot: %s\n", path.toUtf8().constData());
    return path;
}
#endif
