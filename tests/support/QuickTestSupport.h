#pragma once

// Settings Qt Quick reads once per program, for tests of QML views. Link
// tavrin_test_support_quick.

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
