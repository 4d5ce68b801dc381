#pragma once

#include "TrayIconState.h"

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Draws the tray icon from path operations scaled to the icon's size; no image resource is
// used. Icons are drawn in one colour on a transparent background, like a template image that
// the panel tints.
namespace TrayIconPainter {

// The icon of active capture mode: a rounded rectangle with a tick, into `rect` (its width W
// scales every length: rectangle 0.64 W by 0.70 W with corner radius 0.2 W and line 0.072 W;
// tick through (0.35 W, 0.37 W), (0.5 W, 0.63 W), (0.65 W, 0.37 W) from the top left, line
// 0.15 W). Opaque black unless `color` says otherwise. False, drawing nothing, when `painter`
// is null or not active.
bool drawMenuBarIcon(QPainter* painter, const QRectF& rect, const QColor& color = Qt::black);

// The colour of the warning badge, readable on light and dark panels.
inline const QColor kWarningColor = QColor(0xF0, 0xA0, 0x00);

// The icon of `symbol`, `size` pixels square, in `color`, moved up by `lift` pixels (the bounce;
// 0 at rest). With `warning`, a triangle with an exclamation mark in kWarningColor covers the
// lower right quarter (it does not bounce).
QImage iconImage(TrayIconState::Symbol symbol, int size, const QColor& color, qreal lift = 0,
                 bool warning = false);

}  // namespace TrayIconPainter
