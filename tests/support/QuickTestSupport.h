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

// True when a click at `scenePoint` can reach `target`: the point lies inside the window's
// scene and inside every clipping item above `target`. The scene has the size the window
// manager gave the window, which lags behind the size the window asked for.
inline bool clickReaches(QQuickItem* target, QPointF scenePoint) {
    QQuickWindow* const window = target->window();
    if (window == nullptr) {
        return false;
    }
    QQuickItem* const scene = window->contentItem();
    if (!scene->contains(scene->mapFromScene(scenePoint))) {
        return false;
    }
    for (QQuickItem* above = target->parentItem(); above != nullptr; above = above->parentItem()) {
        if (above->clip() && !above->contains(above->mapFromScene(scenePoint))) {
            return false;
        }
    }
    return true;
}

// The centre of `target` in `window`'s coordinates, taken once the window has drawn its next
// frame: rows a view rebuilds or lays out anew have their places only then, so a click placed
// at once can land where an item was a moment ago. A window that grew for new content (a
// taller tab) shows the part below its old edge only once the window manager has granted the
// new size, which a busy machine's window manager does late; until then a click there reaches
// nothing, so the centre is taken only once it can be clicked.
inline QPoint centreAfterNextFrame(QQuickWindow* window, QQuickItem* target) {
    const auto nextFrame = [window] {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        return frames.wait(5'000);
    };
    const auto centre = [target] {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    };
    EXPECT_TRUE(nextFrame());
    if (!clickReaches(target, centre())) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return clickReaches(target, centre()); }, 5'000))
            << "the centre of " << target->objectName().toStdString() << " at (" << centre().x()
            << ", " << centre().y() << ") stays outside the window's "
            << window->contentItem()->width() << " × " << window->contentItem()->height()
            << " or a clipping item";
        EXPECT_TRUE(nextFrame());
    }
    return centre().toPoint();
}

// A left click at the centre of `target`, placed as centreAfterNextFrame places it.
inline void clickCentre(QQuickWindow* window, QQuickItem* target) {
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreAfterNextFrame(window, target));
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
