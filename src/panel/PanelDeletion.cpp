/*
 * Removes panel rows from the two stores and brings them back. A row with a board item goes to the
 * board store; the others leave the clip store and are collected in m_batches. Undo asks the board
 * store first and turns to m_batches only when nothing was reverted there. A std::exception from a
 * store ends up in the result's failure, so callers have to look there.
 */
#include "PanelDeletion.h"

#include <BoardStore.h>
#include <ClipStore.h>

#include <QSet>

PanelDeletion::PanelDeletion(ClipStore& clips, BoardStore& boards)
    : m_clips(clips), m_boards(boards) {}

PanelDeletion::Result PanelDeletion::deleteRows(const QList<DisplayItem>& rows) {
    Result result;
    // Must run inside a catch block, since it takes the exception being handled; later failures
    // leave the first one in place.
    const auto failed = [&result] {
        if (!result.failure) {
            result.failure = std::current_exception();
        }
    };
    QList<ClipItem> batch;
    QSet<qint64> boardItemsDone;
    QSet<qint64> clipsDone;
    for (const DisplayItem& row : rows) {
        if (row.boardItemID) {
            // A repeated row of the recently-used block names the same item as its board row.
            if (boardItemsDone.contains(*row.boardItemID)) {
                continue;
            }
            // Marked before the attempt, so a second row of the same item neither retries a failed
            // deletion nor counts twice.
            boardItemsDone.insert(*row.boardItemID);
            try {
                m_boards.deleteItem(*row.boardItemID);
                ++result.count;
            } catch (const std::exception&) {
                failed();
            }
            continue;
        }
        if (!row.clip.id || clipsDone.contains(*row.clip.id)) {
            continue;
        }
        clipsDone.insert(*row.clip.id);
        try {
            ClipItem clip = row.clip;
            // Listed clips carry no full image, and a long file list only its first paths:
            // the undo stores the clip whole again.
            if (clip.wholeFileCount) {
                if (std::optional<ClipItem> whole = m_clips.wholeClip(*clip.id)) {
                    clip.plainText = std::move(whole->plainText);
                    clip.fileURLs = std::move(whole->fileURLs);
                    clip.wholeFileCount.reset();
                }
            }
            if (clip.kind == ClipItemKind::image && (!clip.imageData || clip.imageData->isEmpty())) {
                clip.imageData = m_clips.fullImageData(*clip.id);
            }
            // Everything undo needs is read before this line, because the clip can't be read back
            // once it is gone. A throw in any of these steps skips the append below.
            m_clips.remove(*clip.id);
            batch.append(clip);
            ++result.count;
        } catch (const std::exception&) {
            failed();
        }
    }
    if (!batch.isEmpty()) {
        m_batches.append(batch);
        while (m_batches.size() > kBatchLimit) {
            m_batches.removeFirst();
        }
    }
    return result;
}

PanelDeletion::UndoResult PanelDeletion::undo() {
    UndoResult result;
    try {
        if (m_boards.undo()) {
            result.kind = UndoResult::Kind::boardChange;
            return result;
        }
    } catch (const std::exception&) {
        // Told only when there is no batch to restore instead.
        result.failure = std::current_exception();
    }
    if (m_batches.isEmpty()) {
        return result;
    }
    const QList<ClipItem> batch = m_batches.takeLast();
    result = UndoResult{};
    result.kind = UndoResult::Kind::clips;
    QList<ClipItem> left;
    // Walking backwards while prepending keeps row order in what is left: for A, B, C with A and B
    // failing, left becomes B, then A, B.
    for (auto it = batch.crbegin(); it != batch.crend(); ++it) {
        ClipItem clip = *it;
        // The old id belonged to the removed row; insert reports the id that counts from now on.
        clip.id.reset();
        try {
            const ClipItem stored = m_clips.insert(clip);
            if (stored.id) {
                result.restoredIDs.append(*stored.id);
            }
            ++result.count;
        } catch (const std::exception&) {
            if (!result.failure) {
                result.failure = std::current_exception();
            }
            left.prepend(*it);
        }
    }
    if (!left.isEmpty()) {
        m_batches.append(left);
    }
    return result;
}

PanelDeletion::Result PanelDeletion::deleteBoard(qint64 boardID) {
    Result result;
    try {
        m_boards.deleteBoard(boardID);
        result.count = 1;
    } catch (const std::exception&) {
        result.failure = std::current_exception();
    }
    return result;
}
