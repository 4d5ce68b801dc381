#pragma once

#include <QByteArray>
#include <optional>

// The longer side of every stored thumbnail, in pixels.
inline constexpr int kThumbnailMaxPixelSize = 320;
// JPEG quality of thumbnails (0...100).
inline constexpr int kThumbnailJPEGQuality = 80;
// Memory one thumbnail decode may take, in MiB, measured on the image's full declared size
// (32-bit pixels). About 64 megapixels; a larger image gets no thumbnail.
inline constexpr int kThumbnailDecodeLimitMiB = 256;

// Makes a JPEG thumbnail of `imageData` (any format Qt's image reader knows) whose longer side
// is at most `maxPixelSize` pixels; smaller images keep their size. The EXIF orientation is
// applied. The data is untrusted: the declared dimensions are checked before anything is
// decoded, so a corrupt image, an image over the decode limit or a header that declares a
// huge image gives none without allocating the pixels. Only the first frame is used.
// Keeps no state and may run on any thread.
std::optional<QByteArray> makeJPEGThumbnail(const QByteArray& imageData, int maxPixelSize);
