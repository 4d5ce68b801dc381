/*
 * Decodes image bytes through an in-memory buffer, testing the size stated in the header before
 * reading pixels.
 */
#include "PreviewImageDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace PreviewImageDecoder {

std::optional<QImage> decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QByteArray data = bytes;  // QBuffer needs a non-const array; shares the bytes
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMB);
    const QSize size = reader.size();
    // A format that cannot tell its size beforehand gives an invalid size and goes on to read(),
    // under the allocation limit set above.
    if (size.isValid() && (size.width() > kMaxSide || size.height() > kMaxSide)) {
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace PreviewImageDecoder
