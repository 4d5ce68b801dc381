#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <optional>

// Decoded full-size images of previewed rows, by row id. Emptied before an insert when it
// holds more than kMaxImagesBeforeClear images, or when the new image would take the pixel
// bytes past kCostLimitBytes; an image larger than that limit on its own is not kept at all.
// No eviction by age.
//
// Main thread only.
class PreviewImageCache {
public:
    static constexpr int kMaxImagesBeforeClear = 16;
    static constexpr qint64 kCostLimitBytes = qint64(256) * 1024 * 1024;

    // Stores `image` under `rowID`, replacing an earlier entry. Returns whether it was kept.
    bool insert(const QString& rowID, const QImage& image);
    std::optional<QImage> image(const QString& rowID) const;
    bool contains(const QString& rowID) const { return m_images.contains(rowID); }
    int count() const { return int(m_images.size()); }
    qint64 costBytes() const { return m_cost; }
    void clear();

private:
    QHash<QString, QImage> m_images;
    qint64 m_cost = 0;
};
