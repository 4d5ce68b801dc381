/*
 * Keeps a list in order of use together with a running total of sealed bytes, and the two must
 * change in step. A lookup scans the list and moves the entry it finds to the front; an insertion
 * lets entries go from the back until the new one fits. Nothing here compares the generation, so a
 * caller that reads without holding its lock has to do so before it calls put.
 */
#include "OpenedContentCache.h"

#include <algorithm>

qsizetype OpenedContentCache::sealedBytes(const ClipItemRecord& record) {
    qsizetype bytes = 0;
    if (record.encPlainText) bytes += record.encPlainText->size();
    if (record.encRtfData) bytes += record.encRtfData->size();
    if (record.encFileURLs) bytes += record.encFileURLs->size();
    return bytes;
}

QList<qint64> OpenedContentCache::ids() const {
    QList<qint64> result;
    result.reserve(qsizetype(m_entries.size()));
    for (const Entry& entry : m_entries) result.append(entry.id);
    return result;
}

QList<qint64> OpenedContentCache::wholeIDs() const {
    QList<qint64> result;
    for (const Entry& entry : m_entries) {
        if (!entry.content.wholeFileCount) result.append(entry.id);
    }
    return result;
}

std::optional<OpenedContentCache::Content> OpenedContentCache::find(qint64 id) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const Entry& entry) { return entry.id == id; });
    if (it == m_entries.end()) return std::nullopt;
    // Relinks the node without copying it, so `it` stays valid for the return.
    m_entries.splice(m_entries.begin(), m_entries, it);
    return it->content;
}

void OpenedContentCache::put(qint64 id, Content content, qsizetype sealedBytes) {
    if (sealedBytes < kMinimumSealedBytes || sealedBytes > kBudgetSealedBytes) return;
    const auto held = std::find_if(m_entries.begin(), m_entries.end(),
                                   [id](const Entry& entry) { return entry.id == id; });
    if (held != m_entries.end()) {
        m_sealedBytes -= held->sealedBytes;
        m_entries.erase(held);
    }
    // The old entry of this id has already left the total, so it is not counted twice. With 30 MiB
    // held and 4 MiB coming, entries go until at most 28 MiB remain. As the new size is within the
    // budget, the loop stops at the latest with an empty list.
    while (m_sealedBytes + sealedBytes > kBudgetSealedBytes) {
        m_sealedBytes -= m_entries.back().sealedBytes;
        m_entries.pop_back();
    }
    m_entries.push_front({id, std::move(content), sealedBytes});
    m_sealedBytes += sealedBytes;
}

void OpenedContentCache::remove(qint64 id) {
    // Moves even when the id is not held, as a read under way may be about to put it.
    ++m_generation;
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [id](const Entry& entry) { return entry.id == id; });
    if (it == m_entries.end()) return;
    m_sealedBytes -= it->sealedBytes;
    m_entries.erase(it);
}

void OpenedContentCache::clear() {
    ++m_generation;
    m_entries.clear();
    m_sealedBytes = 0;
}
