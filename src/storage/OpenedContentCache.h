#pragma once

#include "ClipItemRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <list>
#include <optional>

// The opened plain text, RTF and file list of the largest clips lately listed, so that a list
// read again (the panel's search reads one per keystroke) neither reads nor opens nor decodes
// megabytes each time. Those columns never change once a row is written; the owner removes a
// row's entry when the row is deleted, and every removal moves the generation, so that a read
// begun before it neither takes nor adds an entry.
//
// Holds only clips whose sealed columns of these three come to at least kMinimumSealedBytes,
// at most kBudgetSealedBytes in all; the least recently used entries go first. The opened
// texts are shared with the clips handed out (Qt's implicit sharing), so an entry costs memory
// of its own only once no list holds its clip any more. Not thread-safe: the owner locks.
class OpenedContentCache {
public:
    static constexpr qsizetype kMinimumSealedBytes = 256 * 1024;
    static constexpr qsizetype kBudgetSealedBytes = 32 * 1024 * 1024;

    struct Content {
        std::optional<QString> plainText;
        std::optional<QByteArray> rtfData;
        QStringList fileURLs;
        std::optional<qsizetype> wholeFileCount;  // a file list cut for lists
    };

    // The sealed bytes of the columns an entry stands for.
    static qsizetype sealedBytes(const ClipItemRecord& record);

    QList<qint64> ids() const;
    // The ids of the entries that hold their content whole.
    QList<qint64> wholeIDs() const;
    std::uint64_t generation() const { return m_generation; }
    // The entry of `id`, now the most recently used; none when it holds none.
    std::optional<Content> find(qint64 id);
    // Keeps `content` of a row whose sealed columns come to `sealedBytes`, when that is at
    // least kMinimumSealedBytes and fits the budget (older entries are let go to make room).
    // Leaves the generation as it is.
    void put(qint64 id, Content content, qsizetype sealedBytes);
    // For a deleted row, and for all: each moves the generation.
    void remove(qint64 id);
    void clear();

private:
    struct Entry {
        qint64 id = 0;
        Content content;
        qsizetype sealedBytes = 0;
    };
    std::list<Entry> m_entries;  // most recently used first
    qsizetype m_sealedBytes = 0;
    std::uint64_t m_generation = 0;
};
