#pragma once

#include "Board.h"
#include "BoardItemRecord.h"

#include <QList>
#include <variant>

// One undo entry of the board store (BoardStore::Mutation). Rows are kept as stored, sealed
// columns sealed, so an entry needs no key to be put back. In memory only.
struct BoardStoreMutation {
    enum class Kind { itemDeleted, boardDeleted, itemMoved };

    // The deleted item's row, every column (the full sealed image included).
    struct ItemDeleted {
        BoardItemRecord record;
        bool operator==(const ItemDeleted&) const = default;
    };
    // The deleted board (with id, sort order, creation time, protection and group) and the
    // rows of its items, every column.
    struct BoardDeleted {
        Board board;
        QList<BoardItemRecord> items;
        bool operator==(const BoardDeleted&) const = default;
    };
    // Where a moved item was before the move.
    struct ItemMoved {
        qint64 id = 0;
        qint64 fromBoard = 0;
        qint64 sortOrder = 0;
        bool operator==(const ItemMoved&) const = default;
    };

    static BoardStoreMutation itemDeleted(BoardItemRecord record) {
        return {ItemDeleted{std::move(record)}};
    }
    static BoardStoreMutation boardDeleted(Board board, QList<BoardItemRecord> items) {
        return {BoardDeleted{std::move(board), std::move(items)}};
    }
    static BoardStoreMutation itemMoved(qint64 id, qint64 fromBoard, qint64 sortOrder) {
        return {ItemMoved{id, fromBoard, sortOrder}};
    }

    Kind kind() const { return Kind(payload.index()); }

    std::variant<ItemDeleted, BoardDeleted, ItemMoved> payload;

    bool operator==(const BoardStoreMutation&) const = default;
};
