/*
 * Works out the picker's boards in three steps: filter out a single row's own board, bring the
 * context's boards to the front, then decide between moving and saving. The result is a plain
 * value that keeps no link to its inputs.
 */
#include "BoardPickerArguments.h"

#include <algorithm>

BoardPickerArguments BoardPickerArguments::make(const QList<DisplayItem>& rows,
                                                const QList<Board>& boards,
                                                std::optional<qint64> contextGroupID) {
    BoardPickerArguments arguments;
    // A single board row is not offered its own board; a history row has none.
    const bool excludesOwn = rows.size() == 1 && rows.first().isBoardRow();
    const qint64 ownBoardID = excludesOwn ? rows.first().boardID.value_or(0) : 0;
    for (const Board& board : boards) {
        // Without a board ID on the row every board stays, so the 0 from value_or is never
        // compared. A board without an id differs from any own ID and stays too.
        if (!excludesOwn || !rows.first().boardID || board.id != ownBoardID) {
            arguments.boards.append(board);
        }
    }
    if (contextGroupID) {
        for (const Board& board : Board::inContext(boards, contextGroupID)) {
            if (board.id) {
                arguments.contextBoardIDs.insert(*board.id);
            }
        }
        // Needs the ID set filled above. Stable, so boards 1, 2, 3, 4 with 2 and 4 in the context
        // become 2, 4, 1, 3.
        std::stable_partition(arguments.boards.begin(), arguments.boards.end(),
                              [&](const Board& board) {
                                  return board.id && arguments.contextBoardIDs.contains(*board.id);
                              });
    }
    // all_of is true for an empty list, hence the separate check: no rows is not a move.
    arguments.isMove = !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(),
                                                        [](const DisplayItem& row) {
                                                            return row.isBoardRow();
                                                        });
    return arguments;
}
