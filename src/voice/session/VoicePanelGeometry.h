#pragma once

#include <QRectF>
#include <optional>

// Where the voice panel stands, in Qt's screen coordinates (top-left origin, y downwards). The
// areas are the usable parts of a screen (without panels and docks).
namespace VoicePanelGeometry {

// A new panel's share of the usable height left free below it, above the usable bottom.
inline constexpr double kBottomShare = 0.16;
// The panel is never taller than this share of the usable height.
inline constexpr double kHeightCap = 0.8;
// Growing or shrinking keeps the bottom edge at least this far above the usable bottom.
inline constexpr double kBottomMargin = 12;
// Without centring, a height change smaller than this leaves the panel where it is.
inline constexpr double kResizeThreshold = 0.5;
// The usable area assumed when the desktop names no screen.
inline const QRectF kNoScreenArea(0, 0, 1200, 900);

// A new panel, VoicePanelHost::kWidth × kInitialHeight: centred horizontally on the primary
// screen's usable area, its bottom edge 0.16 of the usable height above the usable bottom. At
// the origin when there is no screen.
QRectF initialFrame(const std::optional<QRectF>& primaryArea);

// The panel at `current` asks for `requestedHeight` (cut to 80 % of the usable height) on the
// screen with the usable area `area` (kNoScreenArea when none). Centred: vertically centred in
// the area. Otherwise the bottom edge stays where it is, but at least kBottomMargin above the
// usable bottom, and the top edge moves; a change under kResizeThreshold gives none (nothing to
// do). Either way the panel is then kept inside the area, its top edge winning when it is too
// tall for it. x and width stay.
std::optional<QRectF> resized(const QRectF& current, const std::optional<QRectF>& area,
                              bool centered, double requestedHeight);

}  // namespace VoicePanelGeometry
