#include "RecognizeText.h"

#include "ClipItemFactory.h"

#include <TextRecognizer.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

QString recognizeText(const QByteArray& imageData, const TextRecognizer& recognizer) {
    if (imageData.isEmpty()) return {};

    QBuffer input;
    input.setData(imageData);
    if (!input.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kRecognizeTextDecodeLimitMiB);
    reader.setAutoTransform(true);

    // The header alone tells the size; refuse before any pixel is allocated.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) return {};
    const qint64 fullBytes = qint64(declared.width()) * qint64(declared.height()) * 4;
    if (fullBytes > qint64(kRecognizeTextDecodeLimitMiB) * 1024 * 1024) return {};

    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    QString text = recognizer.recognizeText(image);
    // The text becomes a field of the clip and obeys the clip text limit like every other.
    if (!fitsClipTextLimit(text)) return {};
    return text;
}
