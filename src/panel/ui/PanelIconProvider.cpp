/*
 * Colours an icon by editing its SVG source before rendering: the id gives the file and the
 * colour, the colour is written into the text, and the result is painted on a transparent image.
 */
#include "PanelIconProvider.h"

#include "PanelIcons.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

PanelIconProvider::PanelIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PanelIconProvider::requestImage(const QString& id, QSize* size,
                                       const QSize& requestedSize) {
    // The file part admits no dot, slash or capital letter, so an id can only name a file directly
    // in the icon folder.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z0-9-]+)/([0-9a-fA-F]{8})$"));
    // Each side falls back on its own: a request for 24 x 0 gives 24 x 16.
    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide,
                       requestedSize.height() > 0 ? requestedSize.height() : kDefaultSide);
    if (size != nullptr) {
        *size = target;
    }
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch()) {
        return {};
    }
    QFile file(PanelIcons::kResourceFolder + match.captured(1) + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QColor colour(QLatin1Char('#') + match.captured(2));
    QByteArray svg = file.readAll();
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    // The fill colour carries no alpha, so it becomes the opacity of the whole drawing: "80ff0000"
    // gives #ff0000 at opacity 0.502.
    if (colour.alpha() < 255) {
        svg.replace("<svg ", QByteArrayLiteral("<svg opacity=\"") +
                                 QByteArray::number(colour.alphaF(), 'f', 3) + "\" ");
    }
    QSvgRenderer renderer(svg);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}
