#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// Where the library window opens: its size on the first run, its smallest size, and the frame
// the user left it in, kept in the settings under "TavrinLibrary" as "x y width height"
// (pixels, the frame without the window manager's decoration).
namespace LibraryWindowPlacement {

inline constexpr QLatin1StringView kFrameKey{"TavrinLibrary"};
inline constexpr QSize kInitialSize{980, 620};
inline constexpr QSize kMinimumSize{860, 520};

// "x y width height".
QString frameText(const QRect& frame);
// The stored frame, when it is four whole numbers with a positive size; none otherwise.
std::optional<QRect> parseFrame(const QString& text);

// The frame to open with: the stored one (grown to kMinimumSize where it is smaller) when its
// centre lies on one of `screens` (their available areas), else none: the window opens at
// kInitialSize centred on the primary screen. A frame left on a screen that is gone is not
// used.
std::optional<QRect> restoredFrame(const std::optional<QString>& stored,
                                   const QList<QRect>& screens);

// `size` centred on `screen` (its available area).
QRect centredFrame(const QSize& size, const QRect& screen);

}  // namespace LibraryWindowPlacement
