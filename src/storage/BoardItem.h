#pragma once

#include "ClipItem.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One saved snippet on a board. Its `content` never has an id, a custom title or an expiry
// and is never pinned: the item has its own id and title and never expires. The content's
// createdAt, contentHash and byteSize are the item's own. A plain value; equality compares
// every field (content by ClipItem equality), identity is `id`.
struct BoardItem {
    std::optional<qint64> id;  // row id in boardItem; none until stored
    qint64 boardID = 0;
    std::optional<QString> title;
    qint64 sortOrder = 0;      // ascending on its board; new items get the smallest value
    std::optional<QDateTime> lastUsedAt;  // none = never used
    ClipItem content;

    // The item's title when given and not empty (unchanged), else the content's display
    // title when not empty, else the label of the content's kind in the interface language.
    QString displayTitle() const;

    bool operator==(const BoardItem& other) const = default;
};
