/*
 * Computes where the heads-up window sits from a screen's free area and the fixed window size.
 */
#include "PasteStackHUDWindow.h"

#include <cmath>

PasteStackHUDWindow::~PasteStackHUDWindow() = default;

// A free area of 1920 x 1080 at (0, 0) gives (720, 930), the y rounded from 929.6.
QPoint PasteStackHUDWindow::placement(const QRect& availableGeometry) {
    const double centreX = availableGeometry.x() + availableGeometry.width() / 2.0;
    const double bottom = availableGeometry.y() + availableGeometry.height();
    const double windowBottom = bottom - 0.08 * availableGeometry.height();
    return QPoint(static_cast<int>(std::lround(centreX - kWidth / 2.0)),
                  static_cast<int>(std::lround(windowBottom - kHeight)));
}
