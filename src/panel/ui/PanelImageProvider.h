#pragma once

#include <QCache>
#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>

class PanelModel;

// The pictures of the panel's rows and preview, for views on the main thread (Image elements
// must not load them asynchronously: the rows are read from the model):
//   thumb/<rowId>       the row's thumbnail, decoded once per content hash and kept in a cache
//                       bounded by kThumbnailCacheBytes;
//   preview/<rowId>     the decoded full image of the previewed row (PanelModel::previewImage);
//   clip/<rowId>        the row's own full image data (PanelModel::resolvedClip), decoded on
//                       request: the preview's stand-in while the background decoding runs.
// Anything that cannot be had gives a 1 x 1 transparent image (an empty one would make the
// engine warn), which views treat as no picture. Stored bytes are decoded with the limits
// of PreviewImageDecoder.
class PanelImageProvider : public QQuickImageProvider {
public:
    static inline const QString kProviderName = QStringLiteral("panelimages");
    static constexpr int kThumbnailCacheBytes = 32 * 1024 * 1024;

    explicit PanelImageProvider(PanelModel& model);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QImage thumbnail(const QString& rowID);
    QImage fullImage(const QString& rowID);

    QPointer<PanelModel> m_model;
    QCache<QString, QImage> m_thumbnails;
};
