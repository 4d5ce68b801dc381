/*
 * Answers the QML engine's image requests in two ways, chosen by the id's prefix. An application
 * id is decoded and looked up in the icon theme, while any other id must name a bundled SVG and a
 * colour, which is written into the SVG source before it is rendered. Nothing is kept between
 * requests apart from the constant prefix and pattern.
 */
#include "IconImageProvider.h"

#include "IconTable.h"

#include <QColor>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString& id, QSize* size,
                                       const QSize& requestedSize) {
    static const QString appPrefix = QStringLiteral("_app/");
    if (id.startsWith(appPrefix)) {
        QImage image = appIcon(id.mid(appPrefix.size()), requestedSize);
        // Reports the size actually obtained, which may differ from the requested one.
        if (size != nullptr) {
            *size = image.size();
        }
        return image;
    }
    // The name admits neither dots nor slashes, so it stays a plain file name within the resource
    // folder.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z0-9-]+)/([0-9a-fA-F]{8})$"));
    // Each side falls back by itself: a request of 32 x 0 draws 32 x 16.
    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide,
                       requestedSize.height() > 0 ? requestedSize.height() : kDefaultSide);
    if (size != nullptr) {
        *size = target;
    }
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch()) {
        return {};
    }
    QFile file(IconTable::kResourceFolder + match.captured(1) + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QColor colour(QLatin1Char('#') + match.captured(2));
    QByteArray svg = file.readAll();
    // The colour goes in without its alpha, which becomes the root element's opacity below:
    // "80ff0000" gives "#ff0000" and opacity 0.502 (128 / 255).
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    if (colour.alpha() < 255) {
        svg.replace("<svg ", QByteArrayLiteral("<svg opacity=\"") +
                                 QByteArray::number(colour.alphaF(), 'f', 3) + "\" ");
    }
    QSvgRenderer renderer(svg);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the icon does not cover all of them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

QImage IconImageProvider::appIcon(const QString& encodedIdentifier, const QSize& requestedSize) {
    const QString identifier = QUrl::fromPercentEncoding(encodedIdentifier.toLatin1());
    QImage image;
    if (!identifier.isEmpty()) {
        // Tries the lower-cased name first and the identifier as written second, the same two
        // spellings that `IconTable::hasAppIcon` checks.
        QIcon icon = QIcon::fromTheme(identifier.toLower());
        if (icon.isNull()) {
            icon = QIcon::fromTheme(identifier);
        }
        const QSize side = requestedSize.isValid()
                               ? requestedSize
                               : QSize(kDefaultAppIconSide, kDefaultAppIconSide);
        image = icon.pixmap(side).toImage();
    }
    // Covers both an empty identifier and a theme without a matching icon.
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}
