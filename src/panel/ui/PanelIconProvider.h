#pragma once

#include <QQuickImageProvider>

// Draws the bundled icons of PanelIcons: "<file>/<AARRGGBB>" renders
// qrc:/tavrin/panel/icons/<file>.svg with "currentColor" replaced by that colour, at the
// requested size (16 x 16 when none). An unknown file or colour gives an empty image.
//
// Called by the QML engine; reads only the program's own resources.
class PanelIconProvider : public QQuickImageProvider {
public:
    static constexpr int kDefaultSide = 16;

    PanelIconProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
