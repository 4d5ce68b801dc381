#pragma once

#include <QByteArray>
#include <QString>

class TextRecognizer;

// Memory one decode for text recognition may take, in MiB, measured on the image's full
// declared size (32-bit pixels). About 64 megapixels; a larger image is not read.
inline constexpr int kRecognizeTextDecodeLimitMiB = 256;

// The text in the image `imageData` (any format Qt's image reader knows), read by `recognizer`:
// its lines joined with "\n". The data is untrusted: the declared dimensions are checked before
// any pixel is decoded, and bytes that are not an image, a corrupt image, an image over the
// decode limit or one whose header declares a huge size give the empty string without reaching
// the recognizer. The EXIF orientation is applied so text stands upright; only the first frame
// is read. A failed recognition is not told apart from an image without text, nor is a text
// over the clip text limit (kMaxClipTextBytes).
//
// Blocks while recognition runs (hundreds of milliseconds): call it off the main thread. Keeps
// no state; safe on any thread as far as `recognizer` is.
QString recognizeText(const QByteArray& imageData, const TextRecognizer& recognizer);
