/*
 * Makes the panel's rows from clips and board items, then orders and looks them up. The id prefix
 * keeps a clip and a board item with the same number apart, so the lookups need only compare
 * strings.
 */
#include "DisplayItem.h"

#include <algorithm>

QString DisplayItem::title() const {
    if (titleOverride && !titleOverride->isEmpty()) {
        return *titleOverride;
    }
    return clip.displayTitle();
}

DisplayItem DisplayItem::historyRow(const ClipItem& clip) {
    DisplayItem row;
    row.id = QStringLiteral("h") + QString::number(clip.id.value_or(0));
    row.clip = clip;
    return row;
}

DisplayItem DisplayItem::boardRow(const BoardItem& item, std::optional<Board> badge) {
    DisplayItem row;
    row.id = QStringLiteral("b") + QString::number(item.id.value_or(0));
    row.clip = item.content;
    row.boardItemID = item.id.value_or(0);
    row.boardID = item.boardID;
    row.titleOverride = item.title;
    row.badge = std::move(badge);
    row.lastUsedAt = item.lastUsedAt;
    return row;
}

// Board item 12 has the row id "b12" and its repeat "rb12", so both can stand in one list and be
// found separately. The board fields are copied, so the repeat still counts as a board row.
DisplayItem DisplayItem::repeatedRow(const DisplayItem& boardRow) {
    DisplayItem row = boardRow;
    row.id = QStringLiteral("r") + boardRow.id;
    row.badge.reset();
    return row;
}

namespace DisplayItems {

QList<DisplayItem> sortedByRecentUse(QList<DisplayItem> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const DisplayItem& a, const DisplayItem& b) {
        // Also false when both dates are absent: two undated rows must compare as equal, or the
        // ordering would not be the strict one std::stable_sort requires.
        if (!a.lastUsedAt) {
            return false;
        }
        if (!b.lastUsedAt) {
            return true;
        }
        return *a.lastUsedAt > *b.lastUsedAt;
    });
    return rows;
}

// The pointer refers into the caller's list and is valid only while that list lives unchanged.
const DisplayItem* find(const QList<DisplayItem>& rows, const QString& id) {
    for (const DisplayItem& row : rows) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

qsizetype indexOf(const QList<DisplayItem>& rows, const std::optional<QString>& id) {
    if (!id) {
        return -1;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].id == *id) {
            return i;
        }
    }
    return -1;
}

}  // namespace DisplayItems
