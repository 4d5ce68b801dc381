/*
 * Computes the voice panel's rectangle, for a new panel and for a height change, from the
 * arguments and constants alone, without touching a window.
 */
#include "VoicePanelGeometry.h"

#include "VoicePanelHost.h"

#include <algorithm>
#include <cmath>

namespace VoicePanelGeometry {

QRectF initialFrame(const std::optional<QRectF>& primaryArea) {
    if (!primaryArea) {
        return {0, 0, VoicePanelHost::kWidth, VoicePanelHost::kInitialHeight};
    }
    const QRectF& area = *primaryArea;
    const double left = area.left() + area.width() / 2 - VoicePanelHost::kWidth / 2;
    // On a 1200 × 900 area at the origin, top is 900 - 144 - 150 = 606 and left is 600 - 320 =
    // 280.
    const double top = area.bottom() - kBottomShare * area.height() - VoicePanelHost::kInitialHeight;
    return {left, top, VoicePanelHost::kWidth, VoicePanelHost::kInitialHeight};
}

std::optional<QRectF> resized(const QRectF& current, const std::optional<QRectF>& area,
                              bool centered, double requestedHeight) {
    const QRectF usable = area.value_or(kNoScreenArea);
    const double height = std::min(kHeightCap * usable.height(), requestedHeight);
    double top = 0;
    if (centered) {
        top = usable.top() + (usable.height() - height) / 2;
    } else if (std::abs(current.height() - height) < kResizeThreshold) {
        return std::nullopt;
    } else {
        const double bottomEdge = std::min(current.bottom(), usable.bottom() - kBottomMargin);
        // A bottom edge at 756 and a new height of 300 give top 456.
        top = bottomEdge - height;
    }
    top = std::min(top, usable.bottom() - height);
    // This clamp runs last so that the top edge wins over the bottom one.
    top = std::max(top, usable.top());
    return QRectF(current.left(), top, current.width(), height);
}

}  // namespace VoicePanelGeometry
