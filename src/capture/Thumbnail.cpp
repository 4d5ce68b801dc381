#include "Thumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

std::optional<QByteArray> makeJPEGThumbnail(const QByteArray& imageData, int maxPixelSize) {
    if (imageData.isEmpty() || maxPixelSize <= 0) return std::nullopt;

    QBuffer input;
    input.setData(imageData);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kThumbnailDecodeLimitMiB);
    reader.setAutoTransform(true);

    // The header alone tells the size; refuse before any pixel is allocated. Some handlers
    // decode at full size and scale afterwards, so the full size is what must fit.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) return std::nullopt;
    const qint64 fullBytes = qint64(declared.width()) * qint64(declared.height()) * 4;
    if (fullBytes > qint64(kThumbnailDecodeLimitMiB) * 1024 * 1024) return std::nullopt;

    // Scaled in the stored orientation; the EXIF rotation is applied to the scaled image.
    const int longer = std::max(declared.width(), declared.height());
    QSize scaled;
    if (longer > maxPixelSize) {
        const double factor = double(maxPixelSize) / double(longer);
        scaled = QSize(std::clamp(int(std::lround(declared.width() * factor)), 1, maxPixelSize),
                       std::clamp(int(std::lround(declared.height() * factor)), 1, maxPixelSize));
    }
    // A reader scales a picture of one bit per pixel within that format, which dithers the
    // colours into grey noise: such a picture is read whole and scaled in full colour.
    const QImage::Format stored = reader.imageFormat();
    const bool fewColours = stored == QImage::Format_Mono || stored == QImage::Format_MonoLSB;
    if (scaled.isValid() && !fewColours) reader.setScaledSize(scaled);

    QImage image;
    if (!reader.read(&image) || image.isNull()) return std::nullopt;
    if (fewColours && scaled.isValid()) {
        // The EXIF rotation has been applied already: the size turns with it.
        if (image.size() == declared.transposed() && declared.width() != declared.height()) {
            scaled.transpose();
        }
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32)
                    .scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // JPEG has no transparency: what is see-through is set on white, not on black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }

    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly)) return std::nullopt;
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(kThumbnailJPEGQuality);
    if (!writer.write(image) || jpeg.isEmpty()) return std::nullopt;
    return jpeg;
}
