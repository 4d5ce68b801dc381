/*
 * Works out sizes and positions for the panel from plain rectangles and saved text, without
 * touching a window. Saved geometry passes through one strict parser, and text it refuses leads to
 * a default size or to no origin. savedOrigin and centredOrigin first pick a screen and then work
 * from its available area; when no screen qualifies they return nothing, and the caller must
 * decide.
 */
#include "PanelPlacement.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Accepts two decimal numbers in braces, with blanks allowed around each part: "{ 10.5, -3 }" is
// read, while "{10}", "{.5, 1}" and "{1e3, 2}" are refused.
std::optional<std::pair<double, double>> parsePair(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*([-+]?\d+(?:\.\d+)?)\s*,\s*([-+]?\d+(?:\.\d+)?)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool okFirst = false;
    bool okSecond = false;
    const double first = match.captured(1).toDouble(&okFirst);
    const double second = match.captured(2).toDouble(&okSecond);
    // Far beyond any desktop: refused rather than overflowing an int.
    constexpr double kLimit = 1e6;
    if (!okFirst || !okSecond || std::abs(first) > kLimit || std::abs(second) > kLimit) {
        return std::nullopt;
    }
    return std::pair{first, second};
}

}  // namespace

namespace PanelPlacement {

QString pointText(QPoint point) {
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

QString sizeText(QSize size) {
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

std::optional<QPoint> parsePoint(const QString& text) {
    const auto pair = parsePair(text);
    if (!pair) {
        return std::nullopt;
    }
    // lround takes halves away from zero: "{10.5, -10.5}" becomes (11, -11).
    return QPoint(int(std::lround(pair->first)), int(std::lround(pair->second)));
}

std::optional<QSize> parseSize(const QString& text) {
    const auto pair = parsePair(text);
    if (!pair) {
        return std::nullopt;
    }
    return QSize(int(std::lround(pair->first)), int(std::lround(pair->second)));
}

QSize initialSize(const std::optional<QString>& savedSizeText) {
    if (savedSizeText) {
        // A saved size with even one side below the minimum is dropped whole, not enlarged.
        if (const std::optional<QSize> size = parseSize(*savedSizeText);
            size && size->width() >= kMinimumSize.width() &&
            size->height() >= kMinimumSize.height()) {
            return *size;
        }
    }
    return kDefaultSize;
}

std::optional<QPoint> savedOrigin(const std::optional<QString>& savedOriginText, QSize panelSize,
                                  const QList<Screen>& screens) {
    if (!savedOriginText) {
        return std::nullopt;
    }
    const std::optional<QPoint> origin = parsePoint(*savedOriginText);
    if (!origin) {
        return std::nullopt;
    }
    const QRect frame(*origin, panelSize);
    const Screen* best = nullptr;
    qint64 bestOverlap = 0;
    for (const Screen& screen : screens) {
        const QRect overlap = screen.available.intersected(frame);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        // Strictly greater, so the earlier screen wins a tie and a screen the panel does not touch
        // is never chosen.
        if (area > bestOverlap) {
            best = &screen;
            bestOverlap = area;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    const QRect& area = best->available;
    // QRect::right() is the last column inside, hence the + 1. On an area from 0 to 1919, a panel
    // 800 wide saved at x = 1500 moves to 1920 - 800 = 1120. The outer max lets the left and top
    // edges win when the panel is larger than the area.
    return QPoint(std::max(area.left(), std::min(origin->x(), area.right() + 1 - panelSize.width())),
                  std::max(area.top(), std::min(origin->y(), area.bottom() + 1 - panelSize.height())));
}

std::optional<QPoint> centredOrigin(QPoint mouse, QSize panelSize, const QList<Screen>& screens,
                                    int primary) {
    const Screen* chosen = nullptr;
    for (const Screen& screen : screens) {
        // Tests the whole frame, not the available area, so a mouse over a reserved strip such as
        // a taskbar still finds its screen.
        if (screen.frame.contains(mouse)) {
            chosen = &screen;
            break;
        }
    }
    // The range check lets a caller without a primary screen pass -1.
    if (chosen == nullptr && primary >= 0 && primary < screens.size()) {
        chosen = &screens[primary];
    }
    if (chosen == nullptr) {
        return std::nullopt;
    }
    const QRect& area = chosen->available;
    // Calculated from x and width because QRect::center() rounds to whole pixels.
    const double centreX = area.x() + area.width() / 2.0;
    const double centreY = area.y() + area.height() / 2.0;
    return QPoint(int(std::lround(centreX - panelSize.width() / 2.0)),
                  int(std::lround(centreY - panelSize.height() / 2.0 -
                                  kRaiseFraction * area.height())));
}

bool showsPreview(double areaWidth) {
    return areaWidth >= kPreviewMinimumAreaWidth;
}

// The order of the limits matters: the share is first raised to the list's minimum and then
// capped, so the preview keeps its minimum width when there is no room for both.
double listWidth(double areaWidth, double listFraction) {
    if (!showsPreview(areaWidth)) {
        return areaWidth;
    }
    // Whole pixels: where list and preview meet on a fraction of a pixel, the preview's
    // clipped content is drawn at fractional positions, and an opaque picture in it showed a
    // black column at its left edge on an X server without a compositor.
    return std::floor(std::min(std::max(areaWidth * listFraction, kMinimumListWidth),
                               areaWidth - kMinimumPreviewWidth));
}

// Each side is scaled and capped on its own, so the proportions can differ from the area's.
QSize quickLookSize(const QRect& area) {
    return QSize(int(std::lround(std::min(kQuickLookWidthShare * area.width(),
                                          double(kQuickLookMaximum.width())))),
                 int(std::lround(std::min(kQuickLookHeightShare * area.height(),
                                          double(kQuickLookMaximum.height())))));
}

QPoint centredWithin(const QRect& anchor, QSize size, const QRect& area) {
    const double centreX = anchor.x() + anchor.width() / 2.0;
    const double centreY = anchor.y() + anchor.height() / 2.0;
    const int left = area.x();
    const int right = area.x() + area.width();
    const int top = area.y();
    const int bottom = area.y() + area.height();
    // The two axes treat an oversized window differently. Here the left edge wins: 1200 wide in an
    // area 1000 wide at 0 gives x = 0. Below, the bottom edge wins: 700 high in an area 600 high
    // at 0 gives y = -100.
    const int x = std::max(left, std::min(right - size.width(),
                                          int(std::lround(centreX - size.width() / 2.0))));
    const int y = std::min(bottom - size.height(),
                           std::max(top, int(std::lround(centreY - size.height() / 2.0))));
    return QPoint(x, y);
}

std::optional<QPoint> warmUpOrigin(QSize panelSize, const QList<Screen>& screens) {
    for (const Screen& screen : screens) {
        if (screen.frame.isEmpty()) {
            continue;
        }
        // bottomRight() is the last pixel inside the frame, (1919, 1079) for 1920 x 1080 at the
        // origin, so a panel placed there covers just one pixel of that screen.
        const QPoint corner = screen.frame.bottomRight();
        const QRect panel(corner, panelSize);
        bool alone = true;
        for (const Screen& other : screens) {
            // Compared by address, so two entries with the same frame, as with mirrored screens,
            // still rule each other out.
            if (&other != &screen && other.frame.intersects(panel)) {
                alone = false;
                break;
            }
        }
        // With two 1920 x 1080 screens side by side, a panel at the left one's corner would reach
        // into the right one, so the right one's corner (3839, 1079) is returned.
        if (alone) {
            return corner;
        }
    }
    return std::nullopt;
}

}  // namespace PanelPlacement
