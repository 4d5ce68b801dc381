#pragma once

#include <QUrl>
#include <QVariantMap>

class QQmlEngine;
class QQuickWindow;

// Loading the program's QML windows.
namespace AppQml {

// Fixes the Quick Controls style ("Basic"), so windows look the same on every desktop. Call
// once, before the first window is loaded.
void useFixedStyle();

// The address of one of the program's QML files ("OnboardingWindow.qml").
QUrl fileURL(const QString& fileName);

// Makes "image://tavrin/appicon" available in `engine`: the program's icon (the drawn
// clipboard with its tick) in the desktop's accent colour, at the requested size.
void addImageProvider(QQmlEngine& engine);

// Creates the Window at `url` with `initialProperties`. Null when the file does not load or
// its root is not a window; the errors are written as "Tavrin: …" lines to stderr. The caller
// owns the window.
QQuickWindow* createWindow(QQmlEngine& engine, const QUrl& url,
                           const QVariantMap& initialProperties);

// Moves `window` to the middle of the available area of its screen.
void centre(QQuickWindow& window);

// From now on, whenever `window` grows taller (a window whose height follows its content),
// moves it up as far as needed to keep its bottom edge, frame included, within the available
// area of its screen, never above the area's top. Without this a window centred for a short
// page runs past the bottom of the screen on a tall one where the window manager lets it.
void keepOnScreen(QQuickWindow& window);

}  // namespace AppQml
