#pragma once

#include <Board.h>
#include <BoardItem.h>
#include <ClipItem.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One row of the panel's list, and the unit handed to row actions. A plain value; equality
// compares all seven fields, identity is `id`.
//
// Row ids are the only ids the panel knows: "h" + clip id (a history clip), "b" + board-item id
// (a board item), "r" + the id of the board row it repeats (the recently-used block of a
// board), and "multi" (the stand-in for a multi-selection). A clip or board item without an id
// counts as 0.
struct DisplayItem {
    QString id;
    ClipItem clip;
    std::optional<qint64> boardItemID;  // board rows only
    std::optional<qint64> boardID;      // board rows only
    std::optional<QString> titleOverride;
    std::optional<Board> badge;         // search hits that come from a board
    std::optional<QDateTime> lastUsedAt;

    static inline const QString kMultiID = QStringLiteral("multi");

    bool isBoardRow() const { return boardItemID.has_value(); }
    bool isHistoryRow() const { return !boardItemID.has_value(); }
    // The title a row shows: the override when present, else the clip's own title.
    QString title() const;

    static DisplayItem historyRow(const ClipItem& clip);
    static DisplayItem boardRow(const BoardItem& item, std::optional<Board> badge = std::nullopt);
    // The copy of a board row shown in the recently-used block.
    static DisplayItem repeatedRow(const DisplayItem& boardRow);

    bool operator==(const DisplayItem& other) const = default;
};

namespace DisplayItems {

// Stable sort by `lastUsedAt`, newest first; rows without a date sort last in their previous
// order.
QList<DisplayItem> sortedByRecentUse(QList<DisplayItem> rows);

// The first row with that id, or none.
const DisplayItem* find(const QList<DisplayItem>& rows, const QString& id);
// Index of the first row with that id, or -1 (also for an absent id).
qsizetype indexOf(const QList<DisplayItem>& rows, const std::optional<QString>& id);

}  // namespace DisplayItems
