#pragma once

#include <QQuickImageProvider>

// Draws the icons of IconTable:
//   <file>/<AARRGGBB>  the bundled qrc:/tavrin/icons/<file>.svg with "currentColor" replaced by
//                      that colour, at the requested size (16 x 16 when none); an unknown file
//                      or colour gives an empty image;
//   _app/<identifier>  the icon theme's icon of an application (percent-encoded identifier),
//                      24 x 24 when no size is asked; a 1 x 1 transparent image when the theme
//                      has none (an empty one would make the engine warn).
//
// Called by the QML engine; reads only the program's own resources and the icon theme.
class IconImageProvider : public QQuickImageProvider {
public:
    static constexpr int kDefaultSide = 16;
    static constexpr int kDefaultAppIconSide = 24;

    IconImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    static QImage appIcon(const QString& encodedIdentifier, const QSize& requestedSize);
};
