#pragma once

#include "TavrinError.h"

// A failure of the board store that is not the database's or the cipher's own.
class BoardStoreError : public TavrinError {
public:
    enum class Code {
        // updateBoard on a board that does not exist (any more).
        boardNotFound,
        // updateGroup on a group that does not exist (any more).
        groupNotFound,
        // An undo entry whose board is gone: the item cannot be put back. The entry is
        // dropped, so the older entries below it stay reachable.
        undoBoardGone,
        // An undo entry for a move whose item is gone. The entry is dropped.
        undoItemGone,
    };

    explicit BoardStoreError(Code code);

    Code code() const noexcept { return m_code; }

private:
    Code m_code;
};
