#pragma once

#include "DisplayItem.h"

#include <ClipItem.h>

#include <QList>
#include <exception>

class BoardStore;
class ClipStore;

// The store side of deleting panel rows and boards and of taking deletions back. Board items
// and boards go through the board store, whose own undo stack takes them back. History clips
// are removed from the clip store and kept here, complete with their full images, in batches
// (the clips of one delete action in row order; oldest batch first, at most kBatchLimit), to
// be stored anew on undo. Batches live in memory only.
//
// Undo loses nothing: a clip whose removal failed is still in the history and never enters a
// batch; a clip whose new insertion failed stays in its batch, which stays the newest, so the
// next undo tries it again. An image clip whose full image cannot be read is not deleted at
// all (its undo could not bring the image back).
//
// Main thread only. The stores are not owned and must outlive this.
class PanelDeletion {
public:
    static constexpr int kBatchLimit = 20;

    struct Result {
        // Rows really deleted, or clips really restored.
        int count = 0;
        // The first failure; the rest was still tried.
        std::exception_ptr failure;
    };
    struct UndoResult {
        enum class Kind {
            // Nothing to undo (or only a board change that failed: see `failure`).
            nothing,
            // The board store reverted its newest change.
            boardChange,
            // The newest batch of clips was stored again (`count` of them).
            clips,
        };
        Kind kind = Kind::nothing;
        int count = 0;
        std::exception_ptr failure;
        // The stored ids of the clips stored again (new rows, or the rows they merged into).
        QList<qint64> restoredIDs;
    };

    PanelDeletion(ClipStore& clips, BoardStore& boards);

    // Deletes each row in order: a board row's item through the board store; a history row's
    // clip (full image read first) from the clip store into one new batch. Rows without a
    // stored id, and rows naming an item or clip already handled, are skipped.
    Result deleteRows(const QList<DisplayItem>& rows);
    // Board changes come first: as long as the board store has something to undo, it is
    // reverted. When it has nothing (or fails), the newest batch is stored again, its last
    // clip first, each as a new clip (merged into a stored clip of equal content).
    UndoResult undo();
    // Deletes the board with its items (one undo entry of the board store).
    Result deleteBoard(qint64 boardID);

    // The batches, oldest first.
    const QList<QList<ClipItem>>& deletedHistoryClips() const { return m_batches; }

private:
    ClipStore& m_clips;
    BoardStore& m_boards;
    QList<QList<ClipItem>> m_batches;
};
