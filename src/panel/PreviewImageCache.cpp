/*
 * Keeps decoded images by row id with a running byte total that has to match the stored images for
 * the limit to hold.
 */
#include "PreviewImageCache.h"

bool PreviewImageCache::insert(const QString& rowID, const QImage& image) {
    const qint64 cost = image.sizeInBytes();
    if (cost > kCostLimitBytes) {
        return false;
    }
    // The count is tested before the insert, so 17 images can be held; the next insert empties the
    // cache.
    if (m_images.size() > kMaxImagesBeforeClear || m_cost + cost > kCostLimitBytes) {
        clear();
    }
    // Without this, a replaced row would be counted twice.
    if (const auto found = m_images.constFind(rowID); found != m_images.constEnd()) {
        m_cost -= found->sizeInBytes();
    }
    m_images.insert(rowID, image);
    m_cost += cost;
    return true;
}

std::optional<QImage> PreviewImageCache::image(const QString& rowID) const {
    const auto found = m_images.constFind(rowID);
    if (found == m_images.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void PreviewImageCache::clear() {
    m_images.clear();
    m_cost = 0;
}
