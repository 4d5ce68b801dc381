/*
 * Splits an image id into a kind and a row id and gets the picture through the model. Thumbnails
 * go through a cache bounded by bytes, while a "clip" image is decoded anew for each request. The
 * model is held by a QPointer, so requests that come after its destruction end in the placeholder.
 */
#include "PanelImageProvider.h"

#include <PanelModel.h>
#include <PreviewImageDecoder.h>

#include <QUrl>

PanelImageProvider::PanelImageProvider(PanelModel& model)
    : QQuickImageProvider(QQuickImageProvider::Image),
      m_model(&model),
      m_thumbnails(kThumbnailCacheBytes) {}

QImage PanelImageProvider::requestImage(const QString& id, QSize* size,
                                        const QSize& requestedSize) {
    QImage image;
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    // Without a slash the position is -1, for which left() returns the whole id; the kind is then
    // the id and the key is empty.
    const QString kind = id.left(slash);
    const QString key = slash < 0 ? QString() : id.mid(slash + 1);
    if (kind == QLatin1String("thumb")) {
        image = thumbnail(key);
    } else if (kind == QLatin1String("preview") && m_model) {
        image = m_model->previewImage(key).value_or(QImage());
    } else if (kind == QLatin1String("clip")) {
        image = fullImage(key);
    }
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size != nullptr) {
        *size = image.size();
    }
    return image;
}

QImage PanelImageProvider::thumbnail(const QString& rowID) {
    if (!m_model) {
        return {};
    }
    const qsizetype index = DisplayItems::indexOf(m_model->items(), rowID);
    if (index < 0) {
        return {};
    }
    const ClipItem& clip = m_model->items()[index].clip;
    if (!clip.thumbnailData || clip.thumbnailData->isEmpty()) {
        return {};
    }
    // Keyed by content, so rows with the same content share one picture and changed content misses
    // the old entry.
    const QString cacheKey = clip.contentHash.isEmpty() ? rowID : clip.contentHash;
    if (const QImage* cached = m_thumbnails.object(cacheKey)) {
        return *cached;
    }
    // Bytes that do not decode are not remembered: the next drawing tries again.
    const std::optional<QImage> decoded = PreviewImageDecoder::decode(*clip.thumbnailData);
    if (!decoded) {
        return {};
    }
    // The cost is in bytes, the unit of the cache's limit: a 160 x 160 thumbnail at 4 bytes a
    // pixel costs 102400, so about 327 of them fit into 32 MiB.
    const qsizetype cost = std::max<qsizetype>(1, decoded->sizeInBytes());
    // The cache owns the new image and deletes it at once if it alone exceeds the limit, so the
    // return below uses the decoded copy and not the inserted object.
    m_thumbnails.insert(cacheKey, new QImage(*decoded), cost);
    return *decoded;
}

QImage PanelImageProvider::fullImage(const QString& rowID) {
    if (!m_model) {
        return {};
    }
    const qsizetype index = DisplayItems::indexOf(m_model->items(), rowID);
    if (index < 0) {
        return {};
    }
    const ClipItem clip = m_model->imageResolved(m_model->items()[index]).clip;
    if (!clip.imageData || clip.imageData->isEmpty()) {
        return {};
    }
    return PreviewImageDecoder::decode(*clip.imageData).value_or(QImage());
}
