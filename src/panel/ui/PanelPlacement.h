#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where the floating panel and its secondary windows go, and the text form of the saved frame.
// Coordinates are Qt's: virtual-desktop pixels, origin at the top left, y growing downwards.
//
// Pure; callable from any thread.
namespace PanelPlacement {

// The saved frame: origin and size as "{x, y}" and "{w, h}" texts.
inline constexpr QLatin1StringView kSavedOriginKey{"panelSavedOrigin"};
inline constexpr QLatin1StringView kSavedSizeKey{"panelSavedSize"};

inline constexpr QSize kMinimumSize{560, 360};
inline constexpr QSize kDefaultSize{720, 480};
// The panel is raised above the centre of its screen by this share of the free height.
inline constexpr double kRaiseFraction = 0.06;
// The quick look takes at most these shares of the free area, and at most kQuickLookMaximum.
inline constexpr double kQuickLookWidthShare = 0.55;
inline constexpr double kQuickLookHeightShare = 0.7;
inline constexpr QSize kQuickLookMaximum{860, 680};
// The area assumed for the quick look when there is no screen at all.
inline constexpr QRect kFallbackArea{0, 0, 1200, 800};

// One screen: its whole frame and the part free of panels and docks.
struct Screen {
    QRect frame;
    QRect available;
};

QString pointText(QPoint point);
QString sizeText(QSize size);
// Two numbers inside braces, separated by a comma ("{12, -30}"); fractions are rounded.
// None for anything else.
std::optional<QPoint> parsePoint(const QString& text);
std::optional<QSize> parseSize(const QString& text);

// The saved size when it parses and is at least kMinimumSize in both directions, else
// kDefaultSize.
QSize initialSize(const std::optional<QString>& savedSizeText);

// The saved origin when it parses and the panel placed there overlaps the free area of some
// screen, however little, moved as little as needed to lie wholly inside the free area of the
// screen it overlaps most (its left and top edges on the area's where it is larger); none
// otherwise (the caller centres the panel).
std::optional<QPoint> savedOrigin(const std::optional<QString>& savedOriginText, QSize panelSize,
                                  const QList<Screen>& screens);

// The origin that centres the panel on the free area of the screen under the mouse (else of
// the primary screen, `primary` being its index or -1), raised by kRaiseFraction of that
// height. None when there is no such screen.
std::optional<QPoint> centredOrigin(QPoint mouse, QSize panelSize, const QList<Screen>& screens,
                                    int primary);

// The preview stands beside the list only from this width of the list-and-preview area on.
inline constexpr double kPreviewMinimumAreaWidth = 640;
inline constexpr double kMinimumListWidth = 260;
inline constexpr double kMinimumPreviewWidth = 300;

bool showsPreview(double areaWidth);
// The list's width in an area of `areaWidth`: the whole area without the preview, else the
// `listFraction` share held to at least kMinimumListWidth and then to at most areaWidth -
// kMinimumPreviewWidth (the upper bound wins when both cannot hold), rounded down to a whole
// pixel.
double listWidth(double areaWidth, double listFraction);

// The quick look's size for the free area of the panel's screen.
QSize quickLookSize(const QRect& area);

// The origin that centres a window of `size` on `anchor` and pushes it into `area`; where it
// cannot fit, its left and bottom edges lie on the area's.
QPoint centredWithin(const QRect& anchor, QSize size, const QRect& area);

// Where the panel is drawn once before its first show, unseen: a single pixel of it on a
// screen (an X server only draws a window that shows at least a pixel somewhere), the rest
// outside every screen. That is the bottom-right pixel of the first screen whose corner has
// no other screen to its right or below within `panelSize`; none when every corner has one.
std::optional<QPoint> warmUpOrigin(QSize panelSize, const QList<Screen>& screens);

}  // namespace PanelPlacement
