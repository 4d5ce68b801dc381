#pragma once

#include "DisplayItem.h"

#include <Board.h>

#include <QList>
#include <QSet>
#include <optional>

// What the board picker is opened with for the rows it files: the boards to offer, which of
// them belong to the active work context, and whether the rows are moved rather than saved.
// Computed afresh each time the card is built, from the panel's boards as they are then.
struct BoardPickerArguments {
    // A single row's own board is left out (a history row has none); with two or more rows
    // every board is offered. With a work context active its boards (and the ungrouped ones)
    // come first, then the others, each part in stored order.
    QList<Board> boards;
    // The boards of the active work context plus the ungrouped ones; empty without a context.
    QSet<qint64> contextBoardIDs;
    // Every row is a board row: the card speaks of moving them.
    bool isMove = false;

    // `boards` all boards in stored order; `contextGroupID` the active work context.
    static BoardPickerArguments make(const QList<DisplayItem>& rows, const QList<Board>& boards,
                                     std::optional<qint64> contextGroupID);
};
