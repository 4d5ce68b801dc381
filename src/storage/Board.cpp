/*
 * Converts a board to column values and back through the same eight column names, and narrows a
 * board list to one group.
 */
#include "Board.h"

ColumnValues Board::encode() const {
    ColumnValues values;
    values.reserve(8);
    // A board not stored yet has no id to write, so the list then holds seven values instead of
    // eight.
    if (id) values.emplace_back(Columns::id, *id);
    values.emplace_back(Columns::name, name);
    values.emplace_back(Columns::colorHex, colorHex);
    values.emplace_back(Columns::symbolName, symbolName);
    values.emplace_back(Columns::sortOrder, sortOrder);
    values.emplace_back(Columns::createdAt, createdAt);
    values.emplace_back(Columns::isProtected, isProtected);
    values.emplace_back(Columns::groupId, groupId);
    return values;
}

Board Board::decode(const Row& row) {
    Board board;
    board.id = row.optionalInt64(Columns::id);
    board.name = row.text(Columns::name);
    board.colorHex = row.text(Columns::colorHex);
    board.symbolName = row.optionalText(Columns::symbolName);
    board.sortOrder = row.int64(Columns::sortOrder);
    board.createdAt = row.dateTime(Columns::createdAt);
    board.isProtected = row.boolean(Columns::isProtected);
    board.groupId = row.optionalInt64(Columns::groupId);
    return board;
}

QList<Board> Board::inContext(const QList<Board>& boards, std::optional<qint64> groupId) {
    if (!groupId) return boards;
    QList<Board> result;
    for (const Board& board : boards) {
        // With groupId 2, boards of group 2 and ungrouped boards pass, a board of group 3 does
        // not. The null test comes first because it guards the dereference.
        if (!board.groupId || *board.groupId == *groupId) result.append(board);
    }
    return result;
}
