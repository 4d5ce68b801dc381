/*
 * Draws the tray symbols from lengths given as fractions of the icon's width, so one set of
 * numbers serves any size. iconImage() makes a transparent image, shifts the painter by the bounce
 * and hands it to the drawing function of the symbol; the warning badge comes last, because it
 * erases what lies beneath it. The symbol functions set their own pen and brush and leave them
 * changed, except drawMenuBarIcon(), which also takes a caller's painter and therefore puts its
 * state back.
 */
#include "TrayIconPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

QPen roundPen(const QColor& color, qreal width) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Three squares stacked towards the top right, the front one filled.
void drawStack(QPainter& p, qreal w, const QColor& color) {
    p.setPen(roundPen(color, 0.07 * w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.38 * w, 0.12 * w, 0.48 * w, 0.48 * w), 0.1 * w, 0.1 * w);
    p.drawRoundedRect(QRectF(0.26 * w, 0.24 * w, 0.48 * w, 0.48 * w), 0.1 * w, 0.1 * w);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0.14 * w, 0.38 * w, 0.48 * w, 0.48 * w), 0.1 * w, 0.1 * w);
}

// Two bars with two triangles meeting between them; the lower one holds the sand.
void drawHourglass(QPainter& p, qreal w, const QColor& color) {
    p.setPen(roundPen(color, 0.08 * w));
    p.drawLine(QPointF(0.25 * w, 0.12 * w), QPointF(0.75 * w, 0.12 * w));
    p.drawLine(QPointF(0.25 * w, 0.88 * w), QPointF(0.75 * w, 0.88 * w));
    // One closed line makes both triangles: it crosses the centre on the way down and again on the
    // way back to the top left.
    QPainterPath glass;
    glass.moveTo(0.32 * w, 0.14 * w);
    glass.lineTo(0.68 * w, 0.14 * w);
    glass.lineTo(0.5 * w, 0.5 * w);
    glass.lineTo(0.68 * w, 0.86 * w);
    glass.lineTo(0.32 * w, 0.86 * w);
    glass.lineTo(0.5 * w, 0.5 * w);
    glass.closeSubpath();
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass);
    QPainterPath sand;
    sand.moveTo(0.5 * w, 0.62 * w);
    sand.lineTo(0.64 * w, 0.84 * w);
    sand.lineTo(0.36 * w, 0.84 * w);
    sand.closeSubpath();
    // Without a pen the sand keeps its exact size; its base at 0.84 w lies on the glass's lower
    // line, which covers 0.82 w to 0.90 w.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(sand);
}

// A clipboard outline with its clip at the top, empty.
void drawEmptyClipboard(QPainter& p, qreal w, const QColor& color) {
    p.setPen(roundPen(color, 0.072 * w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(0.18 * w, 0.15 * w, 0.64 * w, 0.70 * w), 0.2 * w, 0.2 * w);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(0.36 * w, 0.09 * w, 0.28 * w, 0.12 * w), 0.05 * w, 0.05 * w);
}

// A warning triangle in the lower right, the symbol cleared beneath it so it stays legible at
// 16 pixels.
void drawWarningBadge(QPainter& p, qreal w) {
    QPainterPath triangle;
    triangle.moveTo(0.72 * w, 0.40 * w);
    triangle.lineTo(1.00 * w, 0.98 * w);
    triangle.lineTo(0.44 * w, 0.98 * w);
    triangle.closeSubpath();
    p.save();
    // Clear mode makes pixels transparent whatever the colour. Its 0.10 w pen reaches 0.05 w
    // beyond the triangle, the badge's own 0.04 w pen only 0.02 w, so a gap of 0.03 w parts the
    // badge from the symbol.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(QPen(Qt::black, 0.10 * w));
    p.setBrush(Qt::black);
    p.drawPath(triangle);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(roundPen(TrayIconPainter::kWarningColor, 0.04 * w));
    p.setBrush(TrayIconPainter::kWarningColor);
    p.drawPath(triangle);
    const QColor mark(0x20, 0x20, 0x20);
    // With its round caps the stroke runs from 0.56 w to 0.82 w; the dot starts at 0.845 w, so the
    // two stay apart.
    p.setPen(roundPen(mark, 0.08 * w));
    p.drawLine(QPointF(0.72 * w, 0.60 * w), QPointF(0.72 * w, 0.78 * w));
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QPointF(0.72 * w, 0.89 * w), 0.045 * w, 0.045 * w);
    p.restore();
}

}  // namespace

bool TrayIconPainter::drawMenuBarIcon(QPainter* painter, const QRectF& rect, const QColor& color) {
    if (painter == nullptr || !painter->isActive()) {
        return false;
    }
    // Only the rectangle's width counts; its height is never read.
    const qreal w = rect.width();
    const QPointF o = rect.topLeft();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(roundPen(color, 0.072 * w));
    // 0.15 W up from the bottom with a height of 0.70 W leaves 0.15 W above the top edge.
    painter->drawRoundedRect(QRectF(o.x() + 0.18 * w, o.y() + 0.15 * w, 0.64 * w, 0.70 * w),
                             0.2 * w, 0.2 * w);
    QPainterPath tick;
    tick.moveTo(o.x() + 0.35 * w, o.y() + 0.37 * w);
    tick.lineTo(o.x() + 0.50 * w, o.y() + 0.63 * w);
    tick.lineTo(o.x() + 0.65 * w, o.y() + 0.37 * w);
    // The brush is still NoBrush here; with another one drawPath() would fill the open tick as if
    // it were closed.
    painter->setPen(roundPen(color, 0.15 * w));
    painter->drawPath(tick);
    painter->restore();
    return true;
}

QImage TrayIconPainter::iconImage(TrayIconState::Symbol symbol, int size, const QColor& color,
                                  qreal lift, bool warning) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the symbols paint only part of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // y grows downwards, so a positive lift moves the symbol up; what passes the top edge is cut
    // off.
    painter.translate(0, -lift);
    const qreal w = size;
    switch (symbol) {
    case TrayIconState::Symbol::drawnClipboard:
        drawMenuBarIcon(&painter, QRectF(0, 0, w, w), color);
        break;
    case TrayIconState::Symbol::hourglass:
        drawHourglass(painter, w, color);
        break;
    case TrayIconState::Symbol::emptyClipboard:
        drawEmptyClipboard(painter, w, color);
        break;
    case TrayIconState::Symbol::stack:
        drawStack(painter, w, color);
        break;
    }
    if (warning) {
        // Undoes the lift's translation, which would otherwise carry the badge along.
        painter.resetTransform();
        drawWarningBadge(painter, w);
    }
    return image;
}
